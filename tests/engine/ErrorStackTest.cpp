#include "ErrorStack.h"

#include "base/CleanText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ErrorStackTest, WhatItIsGivenIsCleanedAndBounded) {
    engine::ErrorStack errors;
    errors.Raise(0x2C03, 0, "\x1b]0;owned\x07" + std::string(1000, 'x'), engine::ErrorStack::Keep::Start);
    for (int i = 0; i < 100; ++i) {
        errors.Add(0x2C03, 0, "/a/long/path/" + std::string(200, 'p') + "/TakipData.DB");
    }
    ASSERT_EQ(errors.Size(), static_cast<int>(engine::ErrorStack::MaxEntries));
    const std::string& first = errors.Entry(1)->context;
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
    EXPECT_EQ(first.substr(0, 3), base::ReplacementCharacter);
    EXPECT_LE(first.size(), engine::ErrorStack::MaxContext);
    const std::string& path = errors.Entry(2)->context;
    EXPECT_LE(path.size(), engine::ErrorStack::MaxContext);
    EXPECT_EQ(path.substr(path.size() - 12), "TakipData.DB");
}

} // namespace
