/*
 * Tracks how much of the current period's waiting time is left.
 */
#include "work/WaitBudget.h"

namespace engine {

std::optional<WaitBudget::Clock::duration> WaitBudget::Allowance(Clock::time_point now) {
    if (!Bounded()) {
        return std::nullopt;
    }
    if (!started_ || now - period_start_ >= period_) {
        started_ = true;
        period_start_ = now;
        spent_ = {};
    }
    const Clock::duration left = allowance_ - spent_;
    // A call can overrun its allowance: 130 ms spent of 100 leaves zero, not a negative wait.
    return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

} // namespace engine
