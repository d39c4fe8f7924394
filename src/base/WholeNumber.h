#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// A whole number written in base 10 and nothing else: an optional minus sign and digits,
// no blanks, no plus sign, no exponent, no fraction; read with std::from_chars, whose end
// must be the end of the text, and in [low, high]. Null for anything else, so that "1e9",
// "12abc", "" and a number out of range can never pass for another number.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t low, std::int64_t high);

} // namespace base
