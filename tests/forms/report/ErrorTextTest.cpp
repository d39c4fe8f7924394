#include "report/ErrorText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TextCase {
    const char* message;
    const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.message));
}

class ErrorTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, AppendsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(forms::ErrorReportText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorTextTest,
    testing::Values(TextCase{"Cannot perform this operation on a closed dataset",
                             "Cannot perform this operation on a closed dataset."},
                    TextCase{"", ""}, TextCase{"Done.", "Done."}, TextCase{"Stop!", "Stop!"},
                    TextCase{"(see above)", "(see above)"}, TextCase{"a,", "a,"}, TextCase{"a-", "a-"},
                    TextCase{"a+", "a+"}, TextCase{"trailing space ", "trailing space "},
                    TextCase{"line feed\n", "line feed\n"}, TextCase{"tab\t", "tab\t"},
                    TextCase{"Value 7", "Value 7."}, TextCase{"Key:", "Key:."}, TextCase{"Why?", "Why?."},
                    TextCase{"C:/data/", "C:/data/."}, TextCase{"tilde~", "tilde~."},
                    TextCase{"Tablo açılamadı", "Tablo açılamadı."}, TextCase{"Grafiği", "Grafiği."},
                    TextCase{"price €", "price €."}, TextCase{"broken \xC4", "broken \xC4."},
                    // A suggested command at the end stays the command it is.
                    TextCase{"Unknown alias\r\nmake one with: dbengine set V TYPE=STANDARD PATH=/t",
                             "Unknown alias\r\nmake one with: dbengine set V TYPE=STANDARD PATH=/t"},
                    TextCase{"make one with: dbengine set V\nand then restart",
                             "make one with: dbengine set V\nand then restart."},
                    TextCase{"it failed with: Permission denied", "it failed with: Permission denied."}));

struct CommandCase {
    const char* line;
    const char* command;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.line));
}

class SuggestedCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(SuggestedCommandTest, IsAProgramAndItsArgumentsAfterWith) {
    EXPECT_EQ(forms::SuggestedCommand(GetParam().line), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SuggestedCommandTest,
    testing::Values(
        CommandCase{"make one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables",
                    "dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables"},
        CommandCase{"add it with: dbengine set 'Team'\\''s Data' TYPE=STANDARD\r",
                    "dbengine set 'Team'\\''s Data' TYPE=STANDARD"},
        CommandCase{"it failed with: Permission denied", ""}, CommandCase{"ended with: dbengine", ""},
        CommandCase{"with: 7zip x", ""}, CommandCase{"no command here", ""}, CommandCase{"", ""}));

struct CodeCase {
    const char* text;
    char32_t code;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.text));
}

class LastCharacterCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(LastCharacterCodeTest, DecodesTheLastUtf8Character) {
    EXPECT_EQ(forms::LastCharacterCode(GetParam().text), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Sequences, LastCharacterCodeTest,
                         testing::Values(CodeCase{"", 0}, CodeCase{"a.", U'.'}, CodeCase{"ı", 0x131},
                                         CodeCase{"x€", 0x20AC}, CodeCase{"\xF0\x9F\x98\x80", 0x1F600},
                                         CodeCase{"a\x80", 0xFFFD}, CodeCase{"\xC0\xAF", 0xFFFD},
                                         CodeCase{"\xED\xA0\x80", 0xFFFD}, CodeCase{"a\xE2\x82", 0xFFFD}));

std::string Lines(int count, const std::string& line, const char* end = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += line + std::to_string(i) + (i < count ? end : "");
    return text;
}

struct BoxCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxTextTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxTextTest, KeepsTheStartOfATextWithinAScreenful) {
    EXPECT_EQ(forms::BoxText(GetParam().text), GetParam().shown);
}

// Words of ten characters with a space after each, `count` characters in all.
std::string Words(std::size_t count) {
    std::string text;
    while (text.size() < count)
        text += text.size() % 10 == 9 ? ' ' : static_cast<char>('a' + text.size() % 10);
    return text;
}

const std::string Sixty(60, 'z');

INSTANTIATE_TEST_SUITE_P(
    Texts, BoxTextTest,
    testing::Values(
        BoxCase{"Short", "Table1: Cannot open.", "Table1: Cannot open."},
        // Bytes that are not UTF-8 reach the box as they came when nothing is left out.
        BoxCase{"ShortAndMalformed", "broken \xC4.", "broken \xC4."},
        BoxCase{"AsManyLinesAsFit", Lines(20, "line "), Lines(20, "line ")},
        BoxCase{"OneLineTooMany", Lines(21, "line "), Lines(19, "line ") + "\n(2 more lines not shown)"},
        BoxCase{"AThousandLines", Lines(1000, "detail "),
                Lines(19, "detail ") + "\n(981 more lines not shown)"},
        // The engine joins its texts with CR LF; the lines shown keep them.
        BoxCase{"CrLfLines", Lines(25, "entry ", "\r\n"),
                Lines(19, "entry ", "\r\n") + "\r\n(6 more lines not shown)"},
        // Lines that wrap take the room of several.
        BoxCase{"LongLinesWrap", Lines(12, Words(90)), Lines(9, Words(90)) + "\n(3 more lines not shown)"},
        BoxCase{"ALineJustShortEnough", Words(300), Words(300)},
        BoxCase{"ALineTooLong", Words(301), Words(299) + "\u2026"},
        // A character outside the basic plane is never cut in half.
        BoxCase{"CutBeforeAnEmoji", Words(298) + "\U0001F600 tail", Words(298) + "\u2026"},
        BoxCase{"ALongWordIsBroken", "path " + std::string(130, 'p') + " end",
                "path " + std::string(60, 'p') + "\n" + std::string(60, 'p') + "\n" + std::string(10, 'p') +
                    " end"},
        // A command is never broken, though a long word elsewhere is.
        BoxCase{"ALongCommandIsKeptWhole",
                "add it with: dbengine set " + std::string(70, 'v') + " TYPE=STANDARD",
                "add it with: dbengine set " + std::string(70, 'v') + " TYPE=STANDARD"},
        BoxCase{"ABreakAfterAnEmoji", std::string(59, 'e') + "\U0001F600e",
                std::string(59, 'e') + "\U0001F600\ne"},
        BoxCase{"OneEndlessWord", std::string(100000, 'z'),
                Sixty + "\n" + Sixty + "\n" + Sixty + "\n" + Sixty + "\n" + std::string(59, 'z') + "\u2026"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
