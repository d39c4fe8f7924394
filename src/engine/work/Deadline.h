#pragma once

#include <algorithm>
#include <chrono>

namespace engine {

// When one job of a database must be over: the one bound of the job, from which each of
// its steps (a statement, a connection's handshake, a file's read) takes its own, so that
// however many steps the job makes it ends by then, and whoever waits for it knows how
// long that is.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    constexpr Deadline() = default;
    explicit constexpr Deadline(Clock::time_point at) : at_(at) {}

    // `time` from `now`.
    static Deadline In(Clock::duration time, Clock::time_point now = Clock::now()) {
        return Deadline(now + time);
    }

    Clock::time_point At() const { return at_; }
    bool Passed(Clock::time_point now = Clock::now()) const { return now >= at_; }

    // What is left at `now`; zero once it has passed.
    Clock::duration Left(Clock::time_point now = Clock::now()) const {
        return std::max(at_ - now, Clock::duration::zero());
    }

    // A step's bound within the job's: `longest`, or what is left of the job when that is less.
    Clock::duration Within(Clock::duration longest, Clock::time_point now = Clock::now()) const {
        return std::min(longest, Left(now));
    }

    friend bool operator==(const Deadline&, const Deadline&) = default;

private:
    Clock::time_point at_{};
};

} // namespace engine
