#include "postgres/PgLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using engine::PgLibrary;

TEST(PgLibraryTest, TheInstalledLibpqGivesEveryFunction) {
    std::string why;
    const std::unique_ptr<PgLibrary> library = PgLibrary::Open("libpq.so.5", &why);
    ASSERT_NE(library, nullptr) << why;
    // Its keywords are asked of the library itself, as a newer libpq's are.
    EXPECT_TRUE(library->KnowsKeyword("host"));
    EXPECT_TRUE(library->KnowsKeyword("channel_binding"));
    EXPECT_FALSE(library->KnowsKeyword("no_such_keyword"));
    // The process-wide library is the same one, loaded once.
    EXPECT_NE(engine::LoadLibpq(&why), nullptr) << why;
    EXPECT_EQ(engine::LoadLibpq(&why), engine::LoadLibpq(&why));
}

// Either failure names what could not be had, so the open's message says what to install.
TEST(PgLibraryTest, AMissingLibraryOrFunctionIsNamed) {
    struct Case {
        const char* file;
        const char* named;
    };
    for (const Case& c : {Case{"libpq-missing.so.0", "libpq-missing.so.0"}, Case{"libc.so.6", "PQclear"}}) {
        std::string why;
        EXPECT_EQ(PgLibrary::Open(c.file, &why), nullptr) << c.file;
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
    }
}

} // namespace
