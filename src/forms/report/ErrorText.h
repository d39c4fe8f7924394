#pragma once

#include <string>
#include <string_view>

namespace forms {

// The code of the last character of UTF-8 text; U+FFFD when the text ends in a
// malformed sequence, 0 for empty text.
char32_t LastCharacterCode(std::string_view utf8);

// The text an error box shows for a message: a "." is appended when the message is
// not empty and its last character's code is greater than that of "." (46), so after
// letters of any script, digits and the signs from "/" on; endings such as ".", "!",
// ")", ",", "-", a space or a line feed are left as they are.
std::string ErrorReportText(std::string_view message);

} // namespace forms
