#pragma once

#include <chrono>
#include <optional>

namespace engine {

// The time that the callers of an engine may spend waiting for its databases within one
// period, whatever the databases do. A window's thread counts its tables on every tick
// and must never be held past a fixed bound, and a program that counts in rounds must
// end each round on time: this keeps the sum of every wait of a period under its
// allowance, however many tables and databases there are. A period starts with the first
// wait that comes a period or more after the start of the one before, so ticks or rounds
// at least a period apart each get the whole allowance. Used on the callers' thread only.
class WaitBudget {
public:
    using Clock = std::chrono::steady_clock;

    // No bound: each wait is bounded by its job's deadline alone.
    WaitBudget() = default;
    // `allowance` within each `period`; a zero allowance is no bound.
    WaitBudget(Clock::duration allowance, Clock::duration period) : allowance_(allowance), period_(period) {}
    // `per_second` within each second; zero is no bound.
    explicit WaitBudget(std::chrono::milliseconds per_second)
        : WaitBudget(per_second, std::chrono::seconds(1)) {}

    // How long a call that starts at `now` may wait; null for no bound.
    std::optional<Clock::duration> Allowance(Clock::time_point now);

    // Books what a call waited.
    void Spend(Clock::duration waited) { spent_ += waited; }

    bool Bounded() const { return allowance_ > Clock::duration::zero(); }

private:
    Clock::duration allowance_{};
    Clock::duration period_{};
    Clock::time_point period_start_{};
    Clock::duration spent_{};
    bool started_ = false;
};

} // namespace engine
