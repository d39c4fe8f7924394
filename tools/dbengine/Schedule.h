#pragma once

#include <chrono>

namespace dbengine {

// When rounds of counts fall due: every interval from the first, on a steady clock. A
// round that overran its interval is not made up for: the next one starts at once and
// the rounds keep the interval from there, so a slow server never causes a burst.
class Schedule {
public:
    using Clock = std::chrono::steady_clock;

    Schedule(Clock::duration interval, Clock::time_point first) : interval_(interval), due_(first) {}

    // When the current round is (or was) due.
    Clock::time_point Due() const { return due_; }
    // The time by which the current round ought to be over: when the next one falls due.
    Clock::time_point Deadline() const { return due_ + interval_; }

    // Moves on to the next round, `now` being the end of the current one.
    void Advance(Clock::time_point now) {
        due_ += interval_;
        if (due_ < now) {
            due_ = now;
        }
    }

private:
    Clock::duration interval_;
    Clock::time_point due_;
};

} // namespace dbengine
