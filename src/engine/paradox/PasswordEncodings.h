#pragma once

#include <cstdint>
#include <span>

namespace engine {

// The byte forms in which a password may have been given to Paradox. The engine takes
// text as UTF-8, but a table's checksum is over single-byte text in a code page, one
// that the program which set the password chose. A password is therefore tried as
// given, then in the table's own code page, then in code page 1252, the one Windows
// programs of that time used in western Europe; any match opens. Bytes that are not
// valid UTF-8 are only tried as given, so raw code-page bytes keep working.
class PasswordEncodings {
public:
    // Whether one of the forms of `password` has the checksum `checksum`. `code_page` is
    // the table's (0 when its header names none). Copies made for the conversion are
    // wiped before this returns.
    static bool Opens(std::span<const unsigned char> password, std::uint16_t code_page,
                      std::uint32_t checksum);

    // Whether `text` is well-formed UTF-8: no stray continuation byte, no overlong form,
    // no surrogate and nothing above U+10FFFF.
    static bool IsUtf8(std::span<const unsigned char> text);
};

} // namespace engine
