#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tables {

// Names of databases, sessions and file extensions compare without regard to
// (ASCII) case, as the engine compares them.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace tables
