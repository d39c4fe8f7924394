#pragma once

#include "DesignLexer.h"
#include "DesignTree.h"

#include <string_view>

namespace forms {

// Reads design text into its tree:
//
//     object Form1: TForm1
//       Caption = "Vorn2002"
//       BorderIcons = [biSystemMenu, biMinimize]
//       object Label1: TLabel
//         Left = 40
//       end
//     end
//
// An object's properties come before the objects nested in it; a property is given
// at most once. Errors are EReadError "Line N: ...".
class DesignParser {
public:
    // How deep objects may nest below the form. Designs nest a few levels; the bound
    // keeps the parser's and the reader's recursion within the stack whatever the text.
    static constexpr int MaxNesting = 32;

    static DesignObject Parse(std::string_view text);

private:
    explicit DesignParser(std::string_view text);

    DesignObject Object();
    DesignValue Value(const std::string& property);
    void Advance();
    std::string ExpectIdentifier(const char* what);
    void Expect(DesignToken::Kind kind, const char* what);
    bool AtKeyword(std::string_view keyword) const;
    [[noreturn]] void Fail(const std::string& text) const;

    DesignLexer lexer_;
    DesignToken token_;
    int nesting_ = 0;
};

} // namespace forms
