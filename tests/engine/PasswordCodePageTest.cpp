#include "EngineFixture.h"
#include "HandMadeTable.h"
#include "paradox/PasswordChecksum.h"
#include "paradox/PasswordEncodings.h"

#include <string>
#include <string_view>

namespace {

namespace code = engine::code;
using engine::CursorHandle;

// The same words as typed (UTF-8) and as the code pages hold them.
constexpr std::string_view GarconUtf8 = "gar\xC3\xA7on";
constexpr std::string_view GarconOem = "gar\x87on";  // 437 and 850
constexpr std::string_view GarconAnsi = "gar\xE7on"; // 1252 and 1254
constexpr std::string_view MullerUtf8 = "M\xC3\xBCller";
constexpr std::string_view MullerOem = "M\x81ller";
constexpr std::string_view MullerAnsi = "M\xFCller";
constexpr std::string_view SifreUtf8 = "\xC5\x9E\xC4\xB0"
                                       "FRE";
constexpr std::string_view SifreTurkish = "\xDE\xDD"
                                          "FRE"; // 1254; 437, 850 and 1252 lack both letters

struct CodePageCase {
    const char* name;
    std::uint8_t level; // 4 has no code page field; 12 names `code_page`
    std::uint16_t code_page;
    std::string_view set_as; // the bytes the table's checksum is over
    std::string_view typed;  // what reaches the engine
    bool opens;
};

void PrintTo(const CodePageCase& c, std::ostream* out) {
    *out << c.name;
}

class PasswordCodePageTest : public EngineFixture, public testing::WithParamInterface<CodePageCase> {};

TEST_P(PasswordCodePageTest, TypedTextOpensTheTableInItsCodePageOrIn1252) {
    const CodePageCase& c = GetParam();
    const auto bytes = [](std::string_view text) {
        return std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    folder_.Write("data/T.DB", HandMadeTable(c.level, 5)
                                   .CodePage(c.code_page)
                                   .Protect(engine::PasswordChecksum::Of(bytes(c.set_as)))
                                   .Bytes());
    ASSERT_EQ(engine_.AddPassword(c.typed), code::Ok);
    CursorHandle cursor = CursorHandle::Null;
    const engine::Result opened = Open("T.DB", &cursor);
    EXPECT_EQ(opened, c.opens ? code::Ok : code::PasswordRequired) << ErrorContexts();
    if (c.opens) {
        EXPECT_EQ(Count(cursor), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordCodePageTest,
    testing::Values(
        // Typed text meets the table's own code page.
        CodePageCase{"garcon_437", 12, 437, GarconOem, GarconUtf8, true},
        CodePageCase{"garcon_850", 12, 850, GarconOem, GarconUtf8, true},
        CodePageCase{"garcon_1252", 12, 1252, GarconAnsi, GarconUtf8, true},
        CodePageCase{"garcon_1254", 12, 1254, GarconAnsi, GarconUtf8, true},
        CodePageCase{"muller_437", 12, 437, MullerOem, MullerUtf8, true},
        CodePageCase{"muller_850", 12, 850, MullerOem, MullerUtf8, true},
        CodePageCase{"muller_1252", 12, 1252, MullerAnsi, MullerUtf8, true},
        CodePageCase{"muller_1254", 12, 1254, MullerAnsi, MullerUtf8, true},
        CodePageCase{"sifre_1254", 12, 1254, SifreTurkish, SifreUtf8, true},
        // A password set by a Windows program in a DOS code page table, and a table
        // whose level names no code page: 1252 is tried after the table's own.
        CodePageCase{"garcon_1252_in_850_table", 12, 850, GarconAnsi, GarconUtf8, true},
        CodePageCase{"muller_1252_in_437_table", 12, 437, MullerAnsi, MullerUtf8, true},
        CodePageCase{"garcon_1252_level_3_5", 4, 0, GarconAnsi, GarconUtf8, true},
        CodePageCase{"garcon_437_level_3_5", 4, 0, GarconOem, GarconUtf8, false},
        // Neither the table's code page nor 1252 holds the letters.
        CodePageCase{"sifre_1254_in_437_table", 12, 437, SifreTurkish, SifreUtf8, false},
        CodePageCase{"sifre_1254_in_1252_table", 12, 1252, SifreTurkish, SifreUtf8, false},
        // Raw code-page bytes, as scripts pipe them, are taken as given and only so.
        CodePageCase{"raw_1252_bytes", 12, 1252, GarconAnsi, GarconAnsi, true},
        CodePageCase{"raw_437_bytes", 12, 437, MullerOem, MullerOem, true},
        CodePageCase{"raw_1252_bytes_in_437_table", 12, 437, MullerOem, MullerAnsi, false},
        // A table whose password was stored as UTF-8 bytes opens as given.
        CodePageCase{"utf8_as_given", 12, 1254, SifreUtf8, SifreUtf8, true},
        // Case still matters after the conversion.
        CodePageCase{"case_matters", 12, 850, MullerOem, "M\xC3\x9CLLER", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordEncodings, TellsUtf8FromOtherBytes) {
    const auto is_utf8 = [](std::string_view text) {
        return engine::PasswordEncodings::IsUtf8(
            std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    };
    for (const std::string_view text : {"plain", "gar\xC3\xA7on", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", ""}) {
        EXPECT_TRUE(is_utf8(text)) << text;
    }
    for (const std::string_view text :
         {"gar\xE7on", "\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
          "\xF8\x88\x80\x80\x80", "\xC3\x28"}) {
        EXPECT_FALSE(is_utf8(text)) << text;
    }
}

} // namespace
