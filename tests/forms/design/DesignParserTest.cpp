#include "design/DesignParser.h"

#include "forms/Exception.h"

#include <gtest/gtest.h>

namespace {

using forms::DesignObject;
using forms::DesignParser;
using forms::DesignValue;

TEST(DesignParser, ReadsObjectsPropertiesAndValues) {
    const DesignObject root = DesignParser::Parse(R"(# a comment line
object Form1: TForm1
  Left = -12   # after a value
  Top = 0x1F
  Caption = "Vorn2002 [DataBase Grafiği] \"q\" \\ end"
  Color = clBtnFace
  Font.Style = [fsBold, fsItalic]
  BorderIcons = []
  object Label1: TLabel
    Caption = "Örnek No : 1"
  end
  object Timer1: TTimer
  end
end
)");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.class_name, "TForm1");
    EXPECT_EQ(root.line, 2);
    ASSERT_EQ(root.properties.size(), 6u);
    EXPECT_EQ(root.properties[0].name, "Left");
    EXPECT_EQ(root.properties[0].value.AsInteger(), -12);
    EXPECT_EQ(root.properties[0].value.Line(), 3);
    EXPECT_EQ(root.properties[1].value.AsInteger(), 31);
    EXPECT_EQ(root.properties[2].value.AsString(), "Vorn2002 [DataBase Grafiği] \"q\" \\ end");
    EXPECT_EQ(root.properties[3].value.AsIdentifier(), "clBtnFace");
    EXPECT_EQ(root.properties[4].name, "Font.Style");
    EXPECT_EQ(root.properties[4].value.AsSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(root.properties[5].value.AsSet().empty());
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Label1");
    EXPECT_EQ(root.children[0].properties[0].value.AsString(), "Örnek No : 1");
    EXPECT_EQ(root.children[1].class_name, "TTimer");
    EXPECT_EQ(root.children[1].line, 12);
}

TEST(DesignValue, WrongKindsNameTheLine) {
    const DesignObject root =
        DesignParser::Parse("object F: TForm\n  A = \"x\"\n  B = 3000000000\n  C = Yes\nend");
    auto message = [](auto&& read) {
        try {
            read();
        } catch (const forms::Exception& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { root.properties[0].value.AsInteger(); }),
              "Line 2: a number expected, found \"x\"");
    EXPECT_EQ(message([&] { root.properties[1].value.AsInteger(); }),
              "Line 3: the number 3000000000 is out of range");
    EXPECT_EQ(message([&] { root.properties[2].value.AsBoolean(); }),
              "Line 4: True or False expected, found Yes");
    EXPECT_EQ(message([&] { root.properties[2].value.AsSet(); }),
              "Line 4: a set in brackets expected, found Yes");
}

// A form with a chain of `depth` objects each nested in the one before, as a hostile
// design might hold thousands of; they must end in an error, not in a stack overflow.
std::string NestedDesign(int depth) {
    std::string design = "object Form1: TForm1\n";
    for (int i = 1; i <= depth; ++i)
        design += "object A" + std::to_string(i) + ": TLabel\n";
    for (int i = 0; i <= depth; ++i)
        design += "end\n";
    return design;
}

TEST(DesignParser, NestingIsBounded) {
    DesignObject root = DesignParser::Parse(NestedDesign(DesignParser::MaxNesting));
    const DesignObject* deepest = &root;
    while (!deepest->children.empty())
        deepest = &deepest->children.front();
    EXPECT_EQ(deepest->name, "A" + std::to_string(DesignParser::MaxNesting));
    for (int depth : {DesignParser::MaxNesting + 1, 100000}) {
        try {
            DesignParser::Parse(NestedDesign(depth));
            ADD_FAILURE() << "a design nested " << depth << " deep was accepted";
        } catch (const forms::EReadError& e) {
            EXPECT_EQ(e.Message(), "Line " + std::to_string(DesignParser::MaxNesting + 2) +
                                       ": objects nested more than 32 deep");
        }
    }
}

struct BrokenCase {
    const char* design;
    const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.message;
}

class BrokenDesignTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDesignTest, FailsWithItsLine) {
    try {
        DesignParser::Parse(GetParam().design);
        ADD_FAILURE() << "the design was accepted";
    } catch (const forms::EReadError& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, BrokenDesignTest,
    testing::Values(
        BrokenCase{"", "Line 1: the design is empty"},
        BrokenCase{"# only a comment\n", "Line 2: the design is empty"},
        BrokenCase{"Form1: TForm1\nend", "Line 1: 'object' expected, found 'Form1'"},
        BrokenCase{"object Form1 TForm1\nend",
                   "Line 1: ':' after the component name expected, found 'TForm1'"},
        BrokenCase{"object Form1:\nend", "Line 2: a class name expected, found 'end'"},
        BrokenCase{"object Form1: TForm1\n  Left 3\nend",
                   "Line 2: '=' after the property name expected, found the number 3"},
        BrokenCase{"object Form1: TForm1\n  Left =\n  Top = 1\nend", "Line 2: the value of Left is missing"},
        BrokenCase{"object Form1: TForm1\n  Left = =\nend", "Line 2: a value for Left expected, found '='"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"open\nend", "Line 2: the text is not closed by '\"'"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"a\\qb\"\nend",
                   "Line 2: unknown escape \\q in a text"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"\xC4\"\nend", "Line 2: the text is not valid UTF-8"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"\xC0\x80\"\nend",
                   "Line 2: the text is not valid UTF-8"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"\xED\xA0\x80\"\nend",
                   "Line 2: the text is not valid UTF-8"},
        BrokenCase{"object Form1: TForm1\n  Caption = \"\xF4\x90\x80\x80\"\nend",
                   "Line 2: the text is not valid UTF-8"},
        BrokenCase{"object Form1: TForm1\n  Caption = Grafiği\nend",
                   "Line 2: text outside quotes must be ASCII"},
        BrokenCase{"object Form1: TForm1\n  Left = @\nend", "Line 2: unexpected character '@'"},
        BrokenCase{"object Form1: TForm1\n  Left = 12ab\nend", "Line 2: invalid number 12ab"},
        BrokenCase{"object Form1: TForm1\n  Left = 99999999999\nend",
                   "Line 2: the number 99999999999 is too large"},
        BrokenCase{"object Form1: TForm1\n  S = [a, b\nend",
                   "Line 3: ',' or ']' in a set expected, found 'end'"},
        BrokenCase{"object Form1: TForm1\n  S = [a,]\nend", "Line 2: a set member expected, found ']'"},
        BrokenCase{"object Form1: TForm1\n  Left = 1\n  left = 2\nend",
                   "Line 3: the property left of Form1 is given twice"},
        BrokenCase{"object Form1: TForm1\n  object A: TLabel\n  end\n  Left = 1\nend",
                   "Line 4: the property Left of Form1 comes after its nested objects"},
        BrokenCase{"object Form1: TForm1\n  object A: TLabel\n    Left = 1\n  end\n",
                   "Line 5: 'end' of Form1 (line 1) is missing"},
        BrokenCase{"object Form1: TForm1\nend\nend",
                   "Line 3: the design goes on after the end of Form1, at 'end'"}));

} // namespace
