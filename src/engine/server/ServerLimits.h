#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// The defaults of the limits that every server alias has: how long a connection may take
// (CONNECT TIMEOUT), how long a tick's count waits for its answer (COUNT TIMEOUT), and
// above how many rows, by the server's estimate, no exact count is made (EXACT COUNT LIMIT).
struct ServerLimits {
    static constexpr std::chrono::seconds ConnectTimeout{5};
    static constexpr std::chrono::milliseconds CountTimeout{100};
    static constexpr std::int64_t ExactCountLimit = 10'000;
};

} // namespace engine
