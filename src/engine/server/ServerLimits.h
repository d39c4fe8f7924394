#pragma once

#include "Engine.h"
#include "work/Deadline.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace engine {

class AliasParameters;

// The limits that every server alias has, read from it in one place, and the deadlines of
// the jobs they bound: how long opening may take (CONNECT TIMEOUT), how long a count may
// take, all its statements together (COUNT TIMEOUT), and above how many rows, by the
// server's estimate, no exact count is made (EXACT COUNT LIMIT). Each step of a job (a
// statement, a connection's handshake) takes what is left of its deadline.
class ServerLimits {
public:
    static constexpr std::chrono::seconds DefaultConnectTimeout{5};
    static constexpr std::chrono::milliseconds DefaultCountTimeout{100};
    static constexpr std::int64_t DefaultExactCountLimit = 10'000;

    // Their keys, as an alias of every server TYPE takes them.
    static constexpr std::string_view Keys[] = {"CONNECT TIMEOUT", "COUNT TIMEOUT", "EXACT COUNT LIMIT"};

    // Reads "CONNECT TIMEOUT" (seconds, 1 to 3600), "COUNT TIMEOUT" (milliseconds, 1 to
    // 600,000) and "EXACT COUNT LIMIT" (rows, 0 to 2,147,483,647); a missing one keeps its
    // default. Ok, or InvalidParameter naming the first that is wrong.
    static Result Read(AliasParameters& parameters, ServerLimits* limits);

    std::chrono::seconds ConnectTimeout() const { return connect_timeout_; }
    std::chrono::milliseconds CountTimeout() const { return count_timeout_; }
    std::int64_t ExactCountLimit() const { return exact_count_limit_; }

    // The deadlines of the jobs that start at `now`. A job that has to make its connection
    // first has the connect timeout more for that.
    // The database's open: its connection.
    Deadline ConnectDeadline(Deadline::Clock::time_point now = Deadline::Clock::now()) const;
    // A table's open: finding it, and checking that the login may read it.
    Deadline OpenDeadline(bool connected, Deadline::Clock::time_point now = Deadline::Clock::now()) const;
    // A count, exact or plain, with every statement it takes.
    Deadline CountDeadline(bool connected, Deadline::Clock::time_point now = Deadline::Clock::now()) const;

private:
    std::chrono::seconds connect_timeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds count_timeout_ = DefaultCountTimeout;
    std::int64_t exact_count_limit_ = DefaultExactCountLimit;
};

} // namespace engine
