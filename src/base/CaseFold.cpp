#include "CaseFold.h"

#include "CaseFoldTable.h"

#include <algorithm>

namespace base {

namespace {

constexpr char32_t DotlessI = 0x0131;
constexpr char32_t DottedCapitalI = 0x0130;

// The run that holds `c`, if any.
const CaseFoldRun* RunOf(char32_t c) {
    const CaseFoldRun* end = CaseFoldRuns + CaseFoldRunCount;
    const CaseFoldRun* after = std::upper_bound(
        CaseFoldRuns, end, c, [](char32_t value, const CaseFoldRun& run) { return value < run.first; });
    if (after == CaseFoldRuns) {
        return nullptr;
    }
    const CaseFoldRun* run = after - 1;
    return c <= run->last && (c - run->first) % run->step == 0 ? run : nullptr;
}

} // namespace

char32_t CaseFold::Simple(char32_t c) {
    const CaseFoldRun* run = RunOf(c);
    return run == nullptr ? c : static_cast<char32_t>(static_cast<std::int64_t>(c) + run->offset);
}

char32_t CaseFold::Name(char32_t c) {
    if (c == DotlessI || c == DottedCapitalI) {
        return U'i';
    }
    return Simple(c);
}

bool CaseFold::Next(std::string_view* text, char32_t* c, unsigned char* byte) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text->data());
    const std::size_t size = text->size();
    const unsigned char lead = bytes[0];
    *byte = lead;
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *c = lead;
        text->remove_prefix(1);
        return true;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    }
    bool whole = length > 0 && size >= length;
    for (std::size_t i = 1; whole && i < length; ++i) {
        whole = (bytes[i] & 0xC0u) == 0x80u;
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    if (!whole || value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        text->remove_prefix(1);
        return false;
    }
    *c = value;
    text->remove_prefix(length);
    return true;
}

void CaseFold::Append(char32_t c, std::string* out) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string CaseFold::Folded(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    char32_t c = 0;
    unsigned char byte = 0;
    while (!text.empty()) {
        if (Next(&text, &c, &byte)) {
            Append(Name(c), &folded);
        } else {
            folded += static_cast<char>(byte);
        }
    }
    return folded;
}

bool CaseFold::Equal(std::string_view a, std::string_view b) {
    char32_t ca = 0;
    char32_t cb = 0;
    unsigned char byte_a = 0;
    unsigned char byte_b = 0;
    while (!a.empty() && !b.empty()) {
        const bool whole_a = Next(&a, &ca, &byte_a);
        const bool whole_b = Next(&b, &cb, &byte_b);
        if (whole_a != whole_b || (whole_a ? Name(ca) != Name(cb) : byte_a != byte_b)) {
            return false;
        }
    }
    return a.empty() && b.empty();
}

std::size_t CaseFold::Sources(char32_t folded, char32_t* out, std::size_t capacity) {
    std::size_t count = 0;
    const auto add = [&](char32_t c) {
        if (count < capacity && std::find(out, out + count, c) == out + count) {
            out[count++] = c;
        }
    };
    if (Name(folded) == folded) {
        add(folded);
    }
    for (std::size_t i = 0; i < CaseFoldRunCount; ++i) {
        const CaseFoldRun& run = CaseFoldRuns[i];
        const std::int64_t source = static_cast<std::int64_t>(folded) - run.offset;
        if (source >= run.first && source <= run.last && (source - run.first) % run.step == 0 &&
            Name(static_cast<char32_t>(source)) == folded) {
            add(static_cast<char32_t>(source));
        }
    }
    if (folded == U'i') {
        add(DotlessI);
        add(DottedCapitalI);
    }
    return count;
}

} // namespace base
