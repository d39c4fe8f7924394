#pragma once

#include <span>
#include <string>
#include <string_view>

namespace base {

// The system's own words for an error number (errno), as strerror_r gives them, so that
// every failure the system reported can say why in its terms ("Permission denied").
// Unlike strerror, it shares no buffer between threads.
class SystemError {
public:
    static std::string Text(int error);

    // The same into `buffer`, for callers that must not allocate; the words are a view
    // into `buffer` or into the system's own constant text.
    static std::string_view Text(int error, std::span<char> buffer) noexcept;

    // Long enough for every text the C library has.
    static constexpr std::size_t BufferSize = 256;
};

} // namespace base
