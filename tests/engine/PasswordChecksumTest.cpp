/*
 * Compares computed password checksums with known values, then checks the length limit. Passwords
 * are handed over as raw bytes with an explicit length, so the results depend on the code page
 * bytes and not on characters.
 */
#include "paradox/PasswordChecksum.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Vector {
    const char* name;
    std::string bytes;
    std::uint32_t checksum;
};

void PrintTo(const Vector& c, std::ostream* out) {
    *out << c.name;
}

class PasswordChecksumTest : public testing::TestWithParam<Vector> {};

TEST_P(PasswordChecksumTest, MatchesTheValueParadoxStores) {
    const std::string& bytes = GetParam().bytes;
    // Unsigned bytes keep 0xE7 at 231, where a signed char would make it negative.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(engine::PasswordChecksum::Of({data, bytes.size()}), GetParam().checksum);
}

// The pair password and PASSWORD shows that case changes the checksum. The accented letter is a
// single byte, 0xE7, not its two-byte UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    KnownPasswords, PasswordChecksumTest,
    testing::Values(Vector{"empty", "", 0x00000000}, Vector{"a", "a", 0x35FFEEAB},
                    Vector{"one", "1", 0x0903CEFF}, Vector{"ab", "ab", 0x8F5D93D3},
                    Vector{"digits", "123", 0x0A25E09A}, Vector{"abcd", "abcd", 0xA5B5E9EA},
                    // Both halves of the high word cancel out here, which is forced to 1.
                    Vector{"heqf", "heqf", 0x000176EE}, Vector{"secret", "secret", 0x6E25449A},
                    Vector{"garcon_latin1", "gar\xE7on", 0x5AFD0172}, Vector{"byte_e7", "\xE7", 0x8E62ABF4},
                    Vector{"Paradox", "Paradox", 0x06D1CC58}, Vector{"password", "password", 0x73BC0DF9},
                    Vector{"PASSWORD", "PASSWORD", 0x064A97BA},
                    Vector{"correcthorse123", "correcthorse123", 0x90CA8E12},
                    Vector{"forty_letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", 0x507D3E58}),
    [](const testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

// Both calls read the same buffer of 256 equal bytes, the first stopping after 255. A result of 0
// stands for no checksum, so the longest password must give something else.
TEST(PasswordChecksumLimits, LongestPasswordIsDefinedAndLongerInputGivesNone) {
    const std::string longest(255, 'x');
    const std::string too_long(256, 'x');
    const auto* data = reinterpret_cast<const unsigned char*>(too_long.data());
    EXPECT_NE(engine::PasswordChecksum::Of({data, longest.size()}), 0u);
    EXPECT_EQ(engine::PasswordChecksum::Of({data, too_long.size()}), 0u);
}

} // namespace
