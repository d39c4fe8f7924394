#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Makes text that came from outside the program (a server's message, a name read from a
// folder or a file) safe to show in a box, on a terminal or in a log line: control
// characters other than tab and newline (C0, DEL, and the C1 range U+0080 to U+009F,
// which holds the single-character CSI) and bytes that are not valid UTF-8 each become
// U+FFFD, so that no escape sequence can reach a terminal. Text longer than `limit`
// bytes keeps its start and ends in "..." within the limit, cut between characters.
std::string CleanText(std::string_view text, std::size_t limit);

// The same, keeping the end of the text instead (for a path, whose end names the file),
// with "..." before it.
std::string CleanTextEnd(std::string_view text, std::size_t limit);

// `text` as well-formed UTF-8, controls and all: only the bytes that belong to no
// well-formed sequence become U+FFFD (for a text whose reader escapes controls itself).
std::string WellFormedText(std::string_view text);

// The bytes of the replacement character U+FFFD in UTF-8.
inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

} // namespace base
