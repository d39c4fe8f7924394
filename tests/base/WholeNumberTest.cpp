#include "base/WholeNumber.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(WholeNumberTest, OnlyABase10WholeNumberInRangePasses) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e9", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::ParseWholeNumber(c.text, INT64_MIN, INT64_MAX), c.number) << c.text;
    }
    EXPECT_EQ(base::ParseWholeNumber("10", 0, 9), std::nullopt);
    EXPECT_EQ(base::ParseWholeNumber("-1", 0, 9), std::nullopt);
    EXPECT_EQ(base::ParseWholeNumber("9", 0, 9), 9);
}

} // namespace
