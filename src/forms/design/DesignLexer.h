#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

struct DesignToken {
    enum class Kind { End, Identifier, Integer, String, Equals, Colon, Comma, OpenBracket, CloseBracket };

    Kind kind = Kind::End;
    std::string text;
    std::int64_t integer = 0;
    int line = 0;

    // How the token reads in a message.
    std::string Describe() const;
};

// Splits design text into tokens. Identifiers are ASCII names, dotted for nested
// properties (Font.Name); numbers are decimal or 0x-hexadecimal, with an optional
// minus sign; texts stand in double quotes, are UTF-8 and know the escapes \" \\ \n
// and \t; "#" starts a comment that runs to the end of the line. Errors are
// EReadError "Line N: ...".
class DesignLexer {
public:
    explicit DesignLexer(std::string_view text);

    DesignToken Next();

private:
    [[noreturn]] void Fail(const std::string& text) const;
    void SkipSpaceAndComments();
    DesignToken Identifier();
    DesignToken Number();
    DesignToken Text();

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace forms
