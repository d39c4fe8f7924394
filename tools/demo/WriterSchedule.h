#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace demo {

// One burst of appends: `records` new records for table number `table` (from 0).
struct Burst {
    std::size_t table = 0;
    int records = 0;
};

// When the writer appends to which table, and how many records at a time. Each table
// has a mean interval; every actual interval is drawn between half and one and a half
// times that, and most bursts are one record, one in five two to four, so that the three
// counts grow at different, slightly irregular rates. Time is passed in, so the
// schedule itself never sleeps.
class WriterSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t TableCount = 3;
    static constexpr int MaxBurst = 4;

    WriterSchedule(const std::array<Clock::duration, TableCount>& mean_intervals, std::uint32_t seed,
                   Clock::time_point start);

    // The earliest moment at which some table is due.
    Clock::time_point NextDue() const;

    // The bursts due at or before `now`, in table order, each table at most once; each
    // of those tables is scheduled again from its due time. A table that fell behind by
    // more than an interval (the writer was stopped or stalled) is scheduled from `now`
    // instead, so missed bursts are not made up in a flood.
    std::vector<Burst> TakeDue(Clock::time_point now);

private:
    std::array<Clock::duration, TableCount> mean_;
    std::array<Clock::time_point, TableCount> due_;
    std::mt19937 random_;

    Clock::duration DrawInterval(std::size_t table);
    int DrawBurstSize();
};

} // namespace demo
