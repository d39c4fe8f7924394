#pragma once

#include <chrono>
#include <optional>

namespace engine {

// The time that the callers of an engine may spend waiting for database servers within
// one second, whatever the servers do. A window's thread counts its tables on every tick
// and must never be held past a fixed bound; this keeps the sum of every wait of a tick
// under that bound, however many tables and servers there are. A second starts with the
// first wait that comes a second or more after the start of the one before, so ticks at
// least a second apart each get the whole allowance. Used on the callers' thread only.
class WaitBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Zero allows any wait: the alias's own timeouts are then the only bound.
    explicit WaitBudget(std::chrono::milliseconds per_second) : per_second_(per_second) {}

    // How long a call that starts at `now` may wait; null for no bound.
    std::optional<Clock::duration> Allowance(Clock::time_point now);

    // Books what a call waited.
    void Spend(Clock::duration waited) { spent_ += waited; }

    bool Bounded() const { return per_second_.count() > 0; }

private:
    std::chrono::milliseconds per_second_;
    Clock::time_point window_start_{};
    Clock::duration spent_{};
    bool started_ = false;
};

} // namespace engine
