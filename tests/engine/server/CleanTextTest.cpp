#include "CleanText.h"

#include "ErrorStack.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using engine::CleanText;
using engine::CleanTextEnd;

const std::string R(engine::ReplacementCharacter);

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
        EXPECT_EQ(CleanText(c.in, 200), c.out) << c.in;
        EXPECT_EQ(CleanTextEnd(c.in, 200), c.out) << c.in;
    }
}

TEST(CleanTextTest, LongTextKeepsOneEndWithinTheBoundAndSplitsNoCharacter) {
    const std::string long_text = std::string(50, 'a') + "\xc3\xbc" + std::string(50, 'z');
    for (std::size_t limit : {10U, 51U, 52U, 53U, 54U, 100U}) {
        const std::string start = CleanText(long_text, limit);
        const std::string end = CleanTextEnd(long_text, limit);
        EXPECT_LE(start.size(), limit);
        EXPECT_LE(end.size(), limit);
        EXPECT_EQ(start.substr(start.size() - 3), "...");
        EXPECT_EQ(start.front(), 'a');
        EXPECT_EQ(end.substr(0, 3), "...");
        EXPECT_EQ(end.back(), 'z');
        // Cleaning again changes nothing: no half character was left at the cut.
        EXPECT_EQ(CleanText(start, limit), start) << limit;
        EXPECT_EQ(CleanTextEnd(end, limit), end) << limit;
    }
    EXPECT_EQ(CleanText(std::string(10'000'000, '\x1b'), 12).size(), 12U);
}

TEST(CleanTextTest, TheErrorStackCleansAndBoundsWhatItIsGiven) {
    engine::ErrorStack errors;
    errors.Raise(0x2C03, 0, "\x1b]0;owned\x07" + std::string(1000, 'x'), engine::ErrorStack::Keep::Start);
    for (int i = 0; i < 100; ++i) {
        errors.Add(0x2C03, 0, "/a/long/path/" + std::string(200, 'p') + "/TakipData.DB");
    }
    ASSERT_EQ(errors.Size(), static_cast<int>(engine::ErrorStack::MaxEntries));
    const std::string& first = errors.Entry(1)->context;
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
    EXPECT_EQ(first.substr(0, 3), R);
    EXPECT_LE(first.size(), engine::ErrorStack::MaxContext);
    const std::string& path = errors.Entry(2)->context;
    EXPECT_LE(path.size(), engine::ErrorStack::MaxContext);
    EXPECT_EQ(path.substr(path.size() - 12), "TakipData.DB");
}

} // namespace
