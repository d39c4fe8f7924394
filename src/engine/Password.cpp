/*
 * Copies a password into a fixed buffer, compares it bytewise and wipes the whole buffer on
 * destruction.
 */
#include "Password.h"

#include <algorithm>
#include <cstring>

namespace engine {

void WipeMemory(void* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        explicit_bzero(data, size);
    }
}

Password::Password(std::string_view bytes) : size_(std::min(bytes.size(), MaxSize)) {
    std::memcpy(bytes_.data(), bytes.data(), size_);
}

Password::~Password() {
    WipeMemory(bytes_.data(), bytes_.size());
}

bool Password::Equals(std::string_view other) const {
    // Comparing the lengths first keeps memcmp within both buffers.
    return other.size() == size_ && std::memcmp(other.data(), bytes_.data(), size_) == 0;
}

} // namespace engine
