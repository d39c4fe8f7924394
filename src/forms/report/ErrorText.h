#pragma once

#include <string>
#include <string_view>

namespace forms {

// The code of the last character of UTF-8 text; U+FFFD when the text ends in a
// malformed sequence, 0 for empty text.
char32_t LastCharacterCode(std::string_view utf8);

// The command a line of a message suggests, or an empty view: a line that ends in
// "with: " and a command line to type, a program's name in lower case and its
// arguments, as the engine suggests how to make a missing alias ("make one with:
// dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables").
std::string_view SuggestedCommand(std::string_view line);

// The text an error box shows for a message: a "." is appended when the message is
// not empty and its last character's code is greater than that of "." (46), so after
// letters of any script, digits and the signs from "/" on; endings such as ".", "!",
// ")", ",", "-", a space or a line feed are left as they are. A message that ends in a
// suggested command gets none: typed with it, the command would be another.
std::string ErrorReportText(std::string_view message);

// The text as an error box shows it, at most a screenful whatever came from outside,
// such as a server's message of many lines: its first lines as long as they fill about
// BoxLines lines of the box (a long line takes more than one as it wraps), then a line
// telling how many lines were left out. A line ends after BoxLineLength characters in
// "…", and a run of more than BoxWordLength characters without a space, which would
// not wrap, is broken into lines of that length, except in a suggested command, which
// is never broken. Shorter texts are shown as they are.
inline constexpr int BoxLines = 20;
inline constexpr int BoxLineLength = 300;
inline constexpr int BoxWordLength = 60;
std::string BoxText(std::string_view text);

} // namespace forms
