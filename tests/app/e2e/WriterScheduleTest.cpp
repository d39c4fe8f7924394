/*
 * Checks the demo writer's timing without waiting for it: the tests pass made-up moments to a
 * schedule, which answers when the next burst is due and which bursts to write at a given moment.
 * A simulated run jumps from each due moment to the next and gathers counts and gaps per table,
 * which are then held against the mean gaps. Seeds are fixed, so the tests do not depend on the
 * real clock.
 */
#include "WriterSchedule.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = demo::WriterSchedule::Clock;

const std::array<Clock::duration, 3> Means = {400ms, 1100ms, 2500ms};

// Steps simulated time from one due moment to the next, as the writer's loop does.
struct Simulation {
    std::array<int, 3> records{};
    std::array<int, 3> bursts{};
    std::array<Clock::duration, 3> longestGap{};
    std::array<Clock::duration, 3> shortestGap{Clock::duration::max(), Clock::duration::max(),
                                               Clock::duration::max()};
};

Simulation Simulate(std::uint32_t seed, Clock::duration span) {
    Clock::time_point start{};
    demo::WriterSchedule schedule(Means, seed, start);
    Simulation result;
    std::array<Clock::time_point, 3> last = {start, start, start};
    // Ends only because TakeDue moves NextDue past the moment it was given. A table's first gap is
    // measured from the start.
    for (Clock::time_point now = schedule.NextDue(); now - start < span; now = schedule.NextDue()) {
        for (const demo::Burst& burst : schedule.TakeDue(now)) {
            EXPECT_GE(burst.records, 1);
            EXPECT_LE(burst.records, demo::WriterSchedule::MaxBurst);
            result.records[burst.table] += burst.records;
            result.bursts[burst.table] += 1;
            result.longestGap[burst.table] =
                std::max(result.longestGap[burst.table], now - last[burst.table]);
            result.shortestGap[burst.table] =
                std::min(result.shortestGap[burst.table], now - last[burst.table]);
            last[burst.table] = now;
        }
    }
    return result;
}

TEST(WriterScheduleTest, TablesGrowAtTheirOwnBoundedRates) {
    for (std::uint32_t seed : {1u, 2u, 12345u}) {
        SCOPED_TRACE(seed);
        Simulation run = Simulate(seed, 600s);
        for (std::size_t table = 0; table < 3; ++table) {
            SCOPED_TRACE(table);
            EXPECT_GE(run.shortestGap[table], Means[table] / 2);
            EXPECT_LE(run.longestGap[table], Means[table] * 3 / 2);
            // Dividing durations gives a whole number: 1500 bursts for 400ms, 545 for 1100ms, 240
            // for 2500ms, each allowed to be 15% off.
            double expectedBursts = 600s / Means[table];
            EXPECT_NEAR(run.bursts[table], expectedBursts, expectedBursts * 0.15);
            // Some bursts hold more than one record, most hold one.
            EXPECT_GT(run.records[table], run.bursts[table]);
            EXPECT_LT(run.records[table], run.bursts[table] * 2);
        }
        EXPECT_GT(run.records[0], run.records[1]);
        EXPECT_GT(run.records[1], run.records[2]);
    }
}

TEST(WriterScheduleTest, NothingIsDueBeforeNextDue) {
    Clock::time_point start{};
    demo::WriterSchedule schedule(Means, 7, start);
    Clock::time_point due = schedule.NextDue();
    EXPECT_GT(due, start);
    EXPECT_TRUE(schedule.TakeDue(due - 1ns).empty());
    EXPECT_FALSE(schedule.TakeDue(due).empty());
    EXPECT_GT(schedule.NextDue(), due);
}

TEST(WriterScheduleTest, AStallIsNotMadeUp) {
    Clock::time_point start{};
    demo::WriterSchedule schedule(Means, 9, start);
    Clock::time_point late = start + 60s;
    // A minute late, the fastest table has missed about 150 mean gaps, yet each table gets one
    // burst, in table order.
    auto bursts = schedule.TakeDue(late);
    ASSERT_EQ(bursts.size(), 3u);
    for (std::size_t table = 0; table < 3; ++table) {
        EXPECT_EQ(bursts[table].table, table);
    }
    // The next gaps count from the late moment, not from the missed ones. Half the smallest mean,
    // 200ms, is the least gap of any table, so it bounds whichever comes first.
    EXPECT_GE(schedule.NextDue(), late + Means[0] / 2);
    EXPECT_TRUE(schedule.TakeDue(late).empty());
}

} // namespace
