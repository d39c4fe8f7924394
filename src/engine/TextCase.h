#pragma once

#include <string_view>

namespace engine {

// Comparison of names without regard to case. Only ASCII letters are folded, the way
// the file systems that Paradox tables come from fold names, so that the result never
// depends on the user's locale (a Turkish locale would otherwise pair "i" with "İ").
class TextCase {
public:
    static char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    static bool Equal(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (Fold(a[i]) != Fold(b[i])) {
                return false;
            }
        }
        return true;
    }

    static std::string_view Trim(std::string_view text) {
        constexpr std::string_view Blanks = " \t\r\n";
        const auto first = text.find_first_not_of(Blanks);
        if (first == std::string_view::npos) {
            return {};
        }
        const auto last = text.find_last_not_of(Blanks);
        return text.substr(first, last - first + 1);
    }
};

} // namespace engine
