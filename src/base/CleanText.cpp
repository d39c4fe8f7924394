#include "CleanText.h"

#include <cstdint>

namespace base {

namespace {

constexpr std::string_view Ellipsis = "...";

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is
// none: overlong forms, surrogates and values past U+10FFFF are not well formed.
std::size_t SequenceLength(std::string_view text, std::uint32_t* point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *point = value;
    return length;
}

bool IsShownControl(std::uint32_t point) {
    return point == '\t' || point == '\n';
}

bool IsControl(std::uint32_t point) {
    return (point < 0x20 && !IsShownControl(point)) || (point >= 0x7F && point <= 0x9F);
}

// The whole text with every ill-formed byte, and each character `replaced` picks, as
// U+FFFD; without a bound.
template <typename Replaced> std::string Replace(std::string_view text, Replaced replaced) {
    std::string clean;
    clean.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t point = 0;
        const std::size_t length = SequenceLength(text, &point);
        if (length == 0 || replaced(point)) {
            clean += ReplacementCharacter;
            text.remove_prefix(length == 0 ? 1 : length);
        } else {
            clean += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return clean;
}

// The whole text cleaned, without a bound.
std::string CleanAll(std::string_view text) {
    return Replace(text, IsControl);
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string CleanText(std::string_view text, std::size_t limit) {
    // Cleaning never makes text shorter, so only the part that can still be shown is
    // looked at: a huge message costs no more than a short one.
    const bool cut = text.size() > limit;
    std::string clean = CleanAll(text.substr(0, limit + 1));
    if (!cut && clean.size() <= limit) {
        return clean;
    }
    if (limit < Ellipsis.size()) {
        return std::string(Ellipsis.substr(0, limit));
    }
    std::size_t end = limit - Ellipsis.size();
    while (end > 0 && IsContinuation(clean[end])) {
        --end;
    }
    clean.resize(end);
    clean += Ellipsis;
    return clean;
}

std::string WellFormedText(std::string_view text) {
    return Replace(text, [](std::uint32_t) { return false; });
}

std::string CleanTextEnd(std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    if (cut) {
        text.remove_prefix(text.size() - limit);
        // A character cut in two at the front is left out rather than shown as broken.
        while (!text.empty() && IsContinuation(text.front())) {
            text.remove_prefix(1);
        }
    }
    std::string clean = CleanAll(text);
    if (!cut && clean.size() <= limit) {
        return clean;
    }
    if (limit < Ellipsis.size()) {
        return std::string(Ellipsis.substr(0, limit));
    }
    std::size_t start = clean.size() > limit - Ellipsis.size() ? clean.size() - (limit - Ellipsis.size()) : 0;
    while (start < clean.size() && IsContinuation(clean[start])) {
        ++start;
    }
    return std::string(Ellipsis) + clean.substr(start);
}

} // namespace base
