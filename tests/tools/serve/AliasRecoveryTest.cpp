#include "PgCluster.h"
#include "PgSql.h"
#include "TempFolder.h"
#include "dbengine/serve/AliasWorker.h"
#include "engine/Engine.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

// One alias's rounds, as serve runs them, against a PostgreSQL server that freezes whole
// (the server and every process of it stopped, as a host that hangs) or restarts: every
// table is down in the first round that meets it, that round ends in a fraction of its
// interval, however long the server takes to come back, and every table is counted again
// in the first round after the server is back.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using dbengine::AliasWorker;
using dbengine::ServeOptions;
using dbengine::Snapshot;

enum class Outage { Freeze, Restart };

class AliasRecoveryTest : public testing::TestWithParam<Outage> {
protected:
    static constexpr std::chrono::milliseconds Interval{3000};

    void SetUp() override {
        pgtest::PgSql(cluster_, "postgres").Exec("CREATE DATABASE recovery");
        pgtest::PgSql admin(cluster_, "recovery");
        for (int i = 0; i < 3; ++i) {
            admin.Exec("CREATE TABLE \"T" + std::to_string(i) + "\" AS SELECT generate_series(1, " +
                       std::to_string(Rows(i)) + ") AS id");
        }
        // The default CONNECT TIMEOUT, longer than the interval: a round that waited for
        // a connection to a frozen server would overrun.
        folder_.Write("aliases.conf",
                      "[Recovery]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster_.SocketFolder() +
                          "\nPORT = " + cluster_.PortText() +
                          "\nDATABASE NAME = recovery\nUSER NAME = " + pgtest::PgCluster::AdminUser + "\n");
        ::setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
        // The engine as serve makes it: counts wait their deadline, answers are kept for
        // the next round.
        worker_ = std::make_unique<AliasWorker>(
            engine::CreateEngineWith(
                {.client_name = "dbengine", .count_wait_per_second = 0ms, .round_interval = Interval}),
            0, target_, nullptr, snapshot_, [](const std::vector<Snapshot::Change>&) {});
    }

    void TearDown() override {
        cluster_.Thaw();
        worker_.reset();
        ::unsetenv("DBENGINE_CONFIG");
    }

    static int Rows(int table) { return 100 * (table + 1); }

    // One round when the schedule has it due, as serve's has; how long it took.
    std::vector<engine::CountOutcome> Round(Clock::duration* took) {
        std::this_thread::sleep_until(next_);
        const Clock::time_point start = Clock::now();
        next_ = start + Interval;
        std::vector<engine::CountOutcome> outcomes = worker_->Round();
        *took = Clock::now() - start;
        return outcomes;
    }

    void ExpectEveryTableCounted(const std::vector<engine::CountOutcome>& outcomes) {
        ASSERT_EQ(outcomes.size(), 3U);
        for (int i = 0; i < 3; ++i) {
            const engine::CountOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
            EXPECT_EQ(outcome.method, engine::CountMethod::Exact) << "T" << i << ": " << outcome.failure;
            EXPECT_EQ(outcome.records, Rows(i)) << "T" << i;
        }
    }

    pgtest::PgCluster cluster_;
    TempFolder folder_;
    const ServeOptions::Target target_{"Recovery", {"T0.DB", "T1.DB", "T2.DB"}};
    Snapshot snapshot_{{target_}};
    std::unique_ptr<AliasWorker> worker_;
    Clock::time_point next_ = Clock::now();
};

TEST_P(AliasRecoveryTest, EveryTableIsDownInTheRoundThatMeetsTheOutageAndBackInTheFirstAfterIt) {
    Clock::duration took{};
    ExpectEveryTableCounted(Round(&took));
    if (GetParam() == Outage::Freeze) {
        cluster_.Freeze();
    } else {
        cluster_.Stop();
    }
    // Longer than CONNECT TIMEOUT, so that connections begun in the outage time out in it.
    for (int round = 0; round < 3; ++round) {
        const std::vector<engine::CountOutcome> outcomes = Round(&took);
        SCOPED_TRACE("round " + std::to_string(round) + " of the outage");
        for (const engine::CountOutcome& outcome : outcomes) {
            EXPECT_FALSE(outcome.Counted()) << outcome.records;
        }
        // Down at the end of the round, not at its deadline an interval later: the
        // server holds the round once, not once a table.
        EXPECT_LT(took, Interval);
    }
    if (GetParam() == Outage::Freeze) {
        cluster_.Thaw();
    } else {
        cluster_.Start();
    }
    ExpectEveryTableCounted(Round(&took));
}

INSTANTIATE_TEST_SUITE_P(Outages, AliasRecoveryTest, testing::Values(Outage::Freeze, Outage::Restart),
                         [](const testing::TestParamInfo<Outage>& info) {
                             return info.param == Outage::Freeze ? std::string("Freeze")
                                                                 : std::string("Restart");
                         });

} // namespace
