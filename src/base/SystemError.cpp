#include "SystemError.h"

#include <cstring>

namespace base {

namespace {

// strerror_r comes in two forms: the XSI one returns a status and fills the buffer, the
// GNU one returns the text, which may or may not be in the buffer. Overloads on its
// result type pick the right reading whichever form the C library declares.
[[maybe_unused]] const char* Words(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}

[[maybe_unused]] const char* Words(const char* text, const char*) {
    return text;
}

} // namespace

std::string_view SystemError::Text(int error, std::span<char> buffer) noexcept {
    if (buffer.empty()) {
        return {};
    }
    buffer[0] = '\0';
    return Words(::strerror_r(error, buffer.data(), buffer.size()), buffer.data());
}

std::string SystemError::Text(int error) {
    char buffer[BufferSize];
    return std::string(Text(error, buffer));
}

} // namespace base
