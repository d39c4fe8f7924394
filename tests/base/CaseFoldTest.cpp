#include "base/CaseFold.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

using base::CaseFold;

// The mappings of status C and S of Unicode's own file, as Debian's unicode-data installs it.
std::map<char32_t, char32_t> UnicodeSimpleFolding() {
    std::map<char32_t, char32_t> folding;
    std::ifstream data("/usr/share/unicode/CaseFolding.txt");
    std::string line;
    while (std::getline(data, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string code;
        std::string status;
        std::string target;
        if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
            !std::getline(fields, target, ';')) {
            continue;
        }
        if (status.find_first_of("CS") != std::string::npos) {
            folding[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
                static_cast<char32_t>(std::stoul(target, nullptr, 16));
        }
    }
    return folding;
}

// The table is Unicode's data, every character of it: the mapped ones fold as the file
// says, every other code point to itself.
TEST(CaseFoldTest, SimpleFoldingIsUnicodesForEveryCodePoint) {
    const std::map<char32_t, char32_t> folding = UnicodeSimpleFolding();
    if (folding.empty()) {
        GTEST_SKIP() << "no /usr/share/unicode/CaseFolding.txt (scripts/bootstrap.sh installs unicode-data)";
    }
    ASSERT_GT(folding.size(), 1400U);
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 10; ++c) {
        const auto mapped = folding.find(c);
        const char32_t expected = mapped == folding.end() ? c : mapped->second;
        if (CaseFold::Simple(c) != expected) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " folds to U+"
                          << static_cast<unsigned>(CaseFold::Simple(c)) << ", not U+"
                          << static_cast<unsigned>(expected);
            ++wrong;
        }
    }
}

// Every character is among the sources of its own folding, and every source folds there:
// what a server's translate() is given finds exactly what Equal finds.
TEST(CaseFoldTest, SourcesAreExactlyTheCharactersThatFoldThere) {
    std::array<char32_t, CaseFold::MaxSources> sources{};
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t folded = CaseFold::Name(c);
        const std::size_t count = CaseFold::Sources(folded, sources.data(), sources.size());
        ASSERT_LT(count, sources.size()) << std::hex << static_cast<unsigned>(c);
        bool found = false;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(CaseFold::Name(sources[i]), folded) << std::hex << static_cast<unsigned>(c);
            found = found || sources[i] == c;
        }
        ASSERT_TRUE(found) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CaseFoldTest, NamesCompareByFolding) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"TakipData", "takipdata", true},
        {"TAKIPDATA", "takipdata", true},
        {"TÜRKÇE ĞÜŞI", "Türkçe ğüşı", true},
        {"İSTANBUL", "istanbul", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true}, // final sigma folds to sigma
        {"ПРИВЕТ", "привет", true},
        {"\u212Aelvin", "kelvin", true}, // the Kelvin sign is a K
        {"Straße", "STRASSE", false},    // simple folding keeps one character for one
        {"Takip", "TakipData", false},
        {"Takip", "Takıpx", false},
        {"", "", true},
        {"a\xFF", "A\xFF", true}, // bytes that are no UTF-8 compare as they are
        {"a\xFF", "a\xFE", false},
        {"\xC3", "\xC3\xA4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaseFold::Equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(CaseFold::Equal(c.b, c.a), c.equal) << c.b << " / " << c.a;
        EXPECT_EQ(CaseFold::Folded(c.a) == CaseFold::Folded(c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(CaseFoldTest, FoldedKeepsEveryCharacterAndEveryStrayByte) {
    EXPECT_EQ(CaseFold::Folded("TÜRKÇE ĞÜŞI"), "türkçe ğüşi");
    EXPECT_EQ(CaseFold::Folded("Takip\xFF"
                               "Data.DB"),
              "takip\xFF"
              "data.db");
    // An overlong form and a surrogate are no characters.
    EXPECT_EQ(CaseFold::Folded("\xC0\xC1"
                               "A\xED\xA0\x80"),
              "\xC0\xC1"
              "a\xED\xA0\x80");
}

} // namespace
