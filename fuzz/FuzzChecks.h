#pragma once

#include "ErrorStack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// What the fuzz targets share: the reading of their input, and the checks of the engine's
// promises that stop a run when broken, so that libFuzzer keeps the input that broke them.
namespace fuzzcheck {

inline void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Takes the fuzzer's bytes front to back; past the end every read gives zero or nothing.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    unsigned Next() {
        if (rest_.empty()) {
            return 0;
        }
        const auto byte = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }
    std::string Take(std::size_t size) {
        const std::string_view taken = rest_.substr(0, size);
        rest_.remove_prefix(taken.size());
        return std::string(taken);
    }
    // A length of one byte (below `limit`), then that many bytes.
    std::string Short(std::size_t limit) { return Take(Next() % limit); }
    // A length of two bytes, low byte first (below `limit`), then that many bytes.
    std::string Block(std::size_t limit) {
        const unsigned low = Next();
        return Take((low | (Next() << 8U)) % limit);
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Whether `text` is safe to show as the engine promises every context on its error
// stack is: well-formed UTF-8 by the byte ranges of Unicode's table of well-formed
// sequences, with no control character but tab and newline (no C0, DEL or C1).
inline bool IsCleanText(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto within = [](unsigned char byte, unsigned char low, unsigned char high) {
        return byte >= low && byte <= high;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char first = at(i);
        if (first < 0x80) {
            if ((first < 0x20 && first != '\t' && first != '\n') || first == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        // The range the second byte must fall in, and how many bytes follow the first.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::size_t trailing = 0;
        if (within(first, 0xC2, 0xDF)) {
            trailing = 1;
        } else if (first == 0xE0) {
            low = 0xA0, trailing = 2;
        } else if (first == 0xED) {
            high = 0x9F, trailing = 2;
        } else if (within(first, 0xE1, 0xEF)) {
            trailing = 2;
        } else if (first == 0xF0) {
            low = 0x90, trailing = 3;
        } else if (first == 0xF4) {
            high = 0x8F, trailing = 3;
        } else if (within(first, 0xF1, 0xF3)) {
            trailing = 3;
        } else {
            return false;
        }
        if (i + trailing >= text.size()) {
            return false;
        }
        if (!within(at(i + 1), low, high)) {
            return false;
        }
        for (std::size_t k = 2; k <= trailing; ++k) {
            if (!within(at(i + k), 0x80, 0xBF)) {
                return false;
            }
        }
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        if (first == 0xC2 && at(i + 1) <= 0x9F) {
            return false;
        }
        i += trailing + 1;
    }
    return true;
}

// A failure's entries: at least one, not too many, each short and safe to show.
inline void RequireCleanStack(const engine::ErrorStack& errors) {
    Require(errors.Size() > 0 && errors.Size() <= static_cast<int>(engine::ErrorStack::MaxEntries));
    for (int i = 1; i <= errors.Size(); ++i) {
        const engine::ErrorEntry* entry = errors.Entry(i);
        Require(entry != nullptr && entry->context.size() <= engine::ErrorStack::MaxContext);
        Require(IsCleanText(entry->context));
    }
}

} // namespace fuzzcheck
