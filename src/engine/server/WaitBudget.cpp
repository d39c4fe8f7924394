#include "server/WaitBudget.h"

namespace engine {

std::optional<WaitBudget::Clock::duration> WaitBudget::Allowance(Clock::time_point now) {
    if (!Bounded()) {
        return std::nullopt;
    }
    if (!started_ || now - window_start_ >= std::chrono::seconds(1)) {
        started_ = true;
        window_start_ = now;
        spent_ = {};
    }
    const Clock::duration left = per_second_ - spent_;
    return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

} // namespace engine
