#include "Base64.h"

namespace dbengine {

namespace {

int Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

} // namespace

bool Base64::Decode(std::string_view text, std::string* bytes) {
    constexpr std::size_t MaxDecoded = 4096;
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > MaxDecoded) {
        return false;
    }
    bytes->clear();
    // Room for all of it at once, so that growing leaves no copy of a secret behind in
    // freed memory.
    bytes->reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        unsigned bits = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = j >= 4 - static_cast<std::size_t>(padding) ? 0 : Value(text[i + j]);
            if (value < 0) {
                return false;
            }
            bits = bits << 6 | static_cast<unsigned>(value);
        }
        const char decoded[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8 & 0xFF),
                                 static_cast<char>(bits & 0xFF)};
        bytes->append(decoded, 3 - static_cast<std::size_t>(padding));
    }
    return true;
}

} // namespace dbengine
