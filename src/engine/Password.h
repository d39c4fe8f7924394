#pragma once

#include "Engine.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace engine {

// One password, held in a fixed buffer that never moves and is overwritten when the
// password is destroyed, so that no copy of it stays behind in freed memory.
class Password {
public:
    static constexpr std::size_t MaxSize = MaxPasswordSize;

    // `bytes` must be at most MaxSize bytes long; longer input is cut.
    explicit Password(std::string_view bytes);
    ~Password();

    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;

    std::span<const unsigned char> Bytes() const { return {bytes_.data(), size_}; }
    // The bytes as a C string, for a library that takes one (a password holds no zero
    // byte where it may be given to one).
    const char* Text() const { return reinterpret_cast<const char*>(bytes_.data()); }
    bool Equals(std::string_view other) const;

private:
    // One more than the longest password, so that a zero byte always ends it.
    std::array<unsigned char, MaxSize + 1> bytes_{};
    std::size_t size_ = 0;
};

// Overwrites memory in a way the compiler may not leave out.
void WipeMemory(void* data, std::size_t size);

} // namespace engine
