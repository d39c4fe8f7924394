/*
 * Keeps one due time per table and pushes it forward by a random interval whenever TakeDue hands
 * out a burst. Intervals and burst sizes draw from one generator, so the order of draws shapes the
 * schedule.
 */
#include "WriterSchedule.h"

#include <algorithm>

namespace demo {

WriterSchedule::WriterSchedule(const std::array<Clock::duration, TableCount>& mean_intervals,
                               std::uint32_t seed, Clock::time_point start)
    : mean_(mean_intervals), random_(seed) {
    for (std::size_t table = 0; table < TableCount; ++table) {
        due_[table] = start + DrawInterval(table);
    }
}

WriterSchedule::Clock::time_point WriterSchedule::NextDue() const {
    return *std::min_element(due_.begin(), due_.end());
}

std::vector<Burst> WriterSchedule::TakeDue(Clock::time_point now) {
    std::vector<Burst> bursts;
    for (std::size_t table = 0; table < TableCount; ++table) {
        if (due_[table] > now) {
            continue;
        }
        bursts.push_back({table, DrawBurstSize()});
        // With a mean of 400 ms, a table 300 ms late counts on from its due time, one 500 ms late
        // from `now`.
        Clock::time_point from = now - due_[table] > mean_[table] ? now : due_[table];
        due_[table] = from + DrawInterval(table);
    }
    return bursts;
}

WriterSchedule::Clock::duration WriterSchedule::DrawInterval(std::size_t table) {
    std::uniform_real_distribution<double> factor(0.5, 1.5);
    auto interval = std::chrono::duration_cast<Clock::duration>(mean_[table] * factor(random_));
    // At least one tick, so a due time always moves forward.
    return std::max(interval, Clock::duration{1});
}

int WriterSchedule::DrawBurstSize() {
    std::uniform_int_distribution<int> roll(1, 10);
    // Averages 0.8 * 1 + 0.2 * 3 = 1.4 records per burst.
    if (roll(random_) <= 8) {
        return 1;
    }
    std::uniform_int_distribution<int> size(2, MaxBurst);
    return size(random_);
}

} // namespace demo
