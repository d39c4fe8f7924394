#include "WholeNumber.h"

#include <charconv>

namespace base {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
    // from_chars takes a leading minus but no plus and no blanks; "-" alone fails.
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number);
    if (text.empty() || failure != std::errc() || stop != end || number < low || number > high) {
        return std::nullopt;
    }
    return number;
}

} // namespace base
