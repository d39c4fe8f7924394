#include "base/CleanText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using base::CleanText;
using base::CleanTextEnd;

const std::string R(base::ReplacementCharacter);

TEST(CleanTextTest, ControlsAndBrokenUtf8BecomeTheReplacementCharacter) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"tab\tand\nnewline", "tab\tand\nnewline"},
        {"\x1b[2Jcleared", R + "[2Jcleared"},
        {"\x1b]0;title\x07", R + "]0;title" + R},
        {"bell\x07 del\x7f nul" + std::string(1, '\0'), "bell" + R + " del" + R + " nul" + R},
        {"carriage\rreturn", "carriage" + R + "return"},
        {"csi \xc2\x9b"
         "31m",
         "csi " + R + "31m"}, // U+009B, the C1 CSI
        {"raw \x9b"
         "31m",
         "raw " + R + "31m"}, // a lone continuation byte
        {"overlong \xc0\x80", "overlong " + R + R},
        {"surrogate \xed\xa0\x80", "surrogate " + R + R + R},
        {"cut \xe2\x82", "cut " + R + R},
        {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF " + R + R + R + R},
        {"T\xc3\xbcrk\xc3\xa7"
         "e \xe2\x82\xac \xf0\x9f\x93\x8a",
         "T\xc3\xbcrk\xc3\xa7"
         "e \xe2\x82\xac \xf0\x9f\x93\x8a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::CleanText(c.in, 200), c.out) << c.in;
        EXPECT_EQ(base::CleanTextEnd(c.in, 200), c.out) << c.in;
    }
}

TEST(CleanTextTest, LongTextKeepsOneEndWithinTheBoundAndSplitsNoCharacter) {
    const std::string long_text = std::string(50, 'a') + "\xc3\xbc" + std::string(50, 'z');
    for (std::size_t limit : {10U, 51U, 52U, 53U, 54U, 100U}) {
        const std::string start = base::CleanText(long_text, limit);
        const std::string end = base::CleanTextEnd(long_text, limit);
        EXPECT_LE(start.size(), limit);
        EXPECT_LE(end.size(), limit);
        EXPECT_EQ(start.substr(start.size() - 3), "...");
        EXPECT_EQ(start.front(), 'a');
        EXPECT_EQ(end.substr(0, 3), "...");
        EXPECT_EQ(end.back(), 'z');
        // Cleaning again changes nothing: no half character was left at the cut.
        EXPECT_EQ(base::CleanText(start, limit), start) << limit;
        EXPECT_EQ(base::CleanTextEnd(end, limit), end) << limit;
    }
    EXPECT_EQ(base::CleanText(std::string(10'000'000, '\x1b'), 12).size(), 12U);
}

} // namespace
