/*
 * Tests whether a password, in one of several byte forms, matches a table's stored checksum. Opens
 * compares the bytes as given and goes on to code pages only for text that is valid UTF-8 and not
 * plain ASCII. Each conversion goes through iconv into a fixed buffer that is wiped when the
 * attempt ends.
 */
#include "PasswordEncodings.h"

#include "Password.h"
#include "paradox/PasswordChecksum.h"

#include <array>
#include <iconv.h>
#include <string>

namespace engine {

namespace {

constexpr std::uint16_t WesternCodePage = 1252;

// The password in code page `code_page`, in `out`. False when the code page is unknown
// to the C library or does not hold one of the password's characters.
bool Convert(std::span<const unsigned char> utf8, std::uint16_t code_page,
             std::array<unsigned char, MaxPasswordSize>& out, std::size_t* size) {
    // Code page 437 becomes the converter name "CP437".
    const std::string name = "CP" + std::to_string(code_page);
    const iconv_t converter = ::iconv_open(name.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // iconv's interface takes non-const pointers although it never writes the input.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(utf8.data()));
    std::size_t in_left = utf8.size();
    char* to = reinterpret_cast<char*>(out.data());
    std::size_t out_left = out.size();
    // The second call, without input, writes out whatever the converter still holds back. Output
    // that does not fit makes iconv return -1, so a password too long for the buffer fails instead
    // of being compared in part.
    const bool converted =
        ::iconv(converter, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1) &&
        ::iconv(converter, nullptr, nullptr, &to, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    ::iconv_close(converter);
    *size = out.size() - out_left;
    return converted;
}

bool IsAscii(std::span<const unsigned char> text) {
    for (const unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Wipes the converted password however the check ends.
struct Converted {
    std::array<unsigned char, MaxPasswordSize> bytes{};
    std::size_t size = 0;
    ~Converted() { WipeMemory(bytes.data(), bytes.size()); }
    std::span<const unsigned char> View() const { return {bytes.data(), size}; }
};

} // namespace

bool PasswordEncodings::Opens(std::span<const unsigned char> password, std::uint16_t code_page,
                              std::uint32_t checksum) {
    if (PasswordChecksum::Of(password) == checksum) {
        return true;
    }
    // ASCII is the same in every code page, and anything else must be text to convert.
    if (IsAscii(password) || !IsUtf8(password)) {
        return false;
    }
    // Each attempt has its own buffer, so one page's bytes are wiped before the next page is
    // tried.
    const auto opens_in = [&](std::uint16_t page) {
        Converted converted;
        return Convert(password, page, converted.bytes, &converted.size) &&
               PasswordChecksum::Of(converted.View()) == checksum;
    };
    // A table of page 850 is tried in 850 and then 1252, one without a page only in 1252, and one
    // of page 1252 just once.
    return (code_page != 0 && opens_in(code_page)) ||
           (code_page != WesternCodePage && opens_in(WesternCodePage));
}

bool PasswordEncodings::IsUtf8(std::span<const unsigned char> text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = text[i];
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            // Continuation bytes (0x80 to 0xBF) cannot lead, 0xC0 and 0xC1 would only start
            // overlong forms, and 0xF5 and above lie past U+10FFFF.
            return false;
        }
        // Keeps text[i + k] below inside the span when a sequence is cut off at the end.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = text[i + k];
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not rule out every bad value: E0 80 80 gives 0, below 0x800; ED
        // A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace engine
