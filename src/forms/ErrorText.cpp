/*
 * Ends a message with a full stop where its last UTF-8 character calls for one.
 */
#include "ErrorText.h"

namespace forms {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

char32_t LastCharacterCode(std::string_view utf8) {
    if (utf8.empty())
        return 0;
    // A character takes at most four bytes: a lead byte and up to three continuations.
    std::size_t start = utf8.size() - 1;
    // Stops at the lead byte or after four bytes, so a long run of stray continuations is not
    // walked through.
    while (start > 0 && utf8.size() - start < 4 && IsContinuation(static_cast<unsigned char>(utf8[start])))
        --start;
    const std::string_view seq = utf8.substr(start);
    const auto lead = static_cast<unsigned char>(seq[0]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;
    }
    if (seq.size() != length)
        return kReplacement;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(seq[i]);
        if (!IsContinuation(byte))
            return kReplacement;
        // Each continuation adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3F);
    }
    // Refuses overlong forms, such as C0 AF for 0x2F, as well as surrogates and codes past the
    // Unicode range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    return code;
}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    // Codes up to that of the full stop, such as an exclamation mark or a space, add nothing;
    // letters, digits and kReplacement do.
    if (!text.empty() && LastCharacterCode(text) > U'.')
        text += '.';
    return text;
}

} // namespace forms
