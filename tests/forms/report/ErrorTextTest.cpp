#include "report/ErrorText.h"

#include <gtest/gtest.h>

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
                    TextCase{"price €", "price €."}, TextCase{"broken \xC4", "broken \xC4."}));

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

} // namespace
