#include "PgCluster.h"
#include "PgSql.h"
#include "TempFolder.h"
#include "dbengine/serve/AliasWorker.h"
#include "engine/Engine.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

// One alias's rounds, as serve runs them and its snapshot hears them, against a PostgreSQL
// server of the test's own.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using dbengine::AliasWorker;
using dbengine::ServeOptions;
using dbengine::Snapshot;

class AliasRoundsTest : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds Interval{3000};

    void SetUp() override {
        pgtest::PgSql(cluster_, "postgres").Exec("CREATE DATABASE recovery");
        pgtest::PgSql admin(cluster_, "recovery");
        for (int i = 0; i < 3; ++i) {
            admin.Exec("CREATE TABLE \"T" + std::to_string(i) + "\" AS SELECT generate_series(1, " +
                       std::to_string(Rows(i)) + ") AS id");
        }
    }

    void TearDown() override {
        cluster_.Thaw();
        worker_.reset();
        ::unsetenv("DBENGINE_CONFIG");
        ::unsetenv("PGPASSFILE");
    }

    // The alias, logging in as `user`, and the engine as serve makes it: counts wait their
    // deadline, answers are kept for the next round. The default CONNECT TIMEOUT is longer
    // than the interval: a round that waited for a connection to a frozen server would
    // overrun.
    void Begin(const std::string& user) {
        folder_.Write("aliases.conf", "[Recovery]\nTYPE = POSTGRESQL\nSERVER NAME = " +
                                          cluster_.SocketFolder() + "\nPORT = " + cluster_.PortText() +
                                          "\nDATABASE NAME = recovery\nUSER NAME = " + user + "\n");
        ::setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
        worker_ = std::make_unique<AliasWorker>(
            engine::CreateEngineWith(
                {.client_name = "dbengine", .count_wait_per_second = 0ms, .round_interval = Interval}),
            0, target_, nullptr, snapshot_, [](const std::vector<Snapshot::Change>&) {});
    }

    static int Rows(int table) { return 100 * (table + 1); }

    // One round when the schedule has it due, as serve's has, told to the snapshot; how
    // long it took, and the changes the snapshot logs for it.
    std::vector<engine::CountOutcome> Round(Clock::duration* took,
                                            std::vector<Snapshot::Change>* told = nullptr,
                                            Clock::duration interval = Interval) {
        std::this_thread::sleep_until(next_);
        const Clock::time_point start = Clock::now();
        next_ = start + interval;
        snapshot_.BeginRound(0, next_);
        std::vector<engine::CountOutcome> outcomes = worker_->Round();
        *took = Clock::now() - start;
        std::vector<Snapshot::Change> changes =
            snapshot_.FinishRound(0, outcomes, *took, std::chrono::system_clock::now());
        if (told != nullptr) {
            *told = std::move(changes);
        }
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

enum class Outage { Freeze, Restart };

// The server freezes whole (the server and every process of it stopped, as a host that
// hangs) or restarts, half an interval after a round: every table is down at the end of
// the first round that meets it, within one interval of the outage, that round and the
// ones after it end in a fraction of their interval however long the server takes to come
// back, and every table is counted again in the first round after the server is back.
class AliasRecoveryTest : public AliasRoundsTest, public testing::WithParamInterface<Outage> {};

TEST_P(AliasRecoveryTest, EveryTableIsDownWithinAnIntervalOfTheOutageAndBackInTheFirstRoundAfterIt) {
    Begin(pgtest::PgCluster::AdminUser);
    Clock::duration took{};
    ExpectEveryTableCounted(Round(&took));
    std::this_thread::sleep_for(Interval / 2);
    const Clock::time_point outage = Clock::now();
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
        if (round == 0) {
            const auto down = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - outage);
            EXPECT_LE(down, Interval) << "down " << down.count() << " ms after the outage";
        }
        // The server holds the round once, not once a table.
        EXPECT_LT(took, Interval / 2)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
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

// serve's login comes from libpq's password file. When the server stops taking it (the
// role's password changed, its sessions ended), the round that meets the refusal logs it
// once for each table, with the server's words; the rounds after it log nothing, and the
// server sees the login tried once, not once a table and a round, until the password file
// is mended.
class AliasLoginTest : public AliasRoundsTest {
protected:
    static constexpr const char* Role = "exporter";
    static constexpr const char* Secret = "Lantern-Quartz-7142";

    void SetUp() override {
        AliasRoundsTest::SetUp();
        pgtest::PgSql admin(cluster_, "recovery");
        admin.Exec(std::string("CREATE ROLE ") + Role + " LOGIN PASSWORD " + pgtest::PgSql::Literal(Secret));
        admin.Exec(std::string("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + Role);
        folder_.Write("pgpass", cluster_.SocketFolder() + ":" + cluster_.PortText() + ":recovery:" + Role +
                                    ":" + Secret + "\n");
        ::chmod((folder_ / "pgpass").c_str(), 0600);
        ::setenv("PGPASSFILE", (folder_ / "pgpass").c_str(), 1);
        Begin(Role);
    }

    int FailedLogins() const { return cluster_.FailedLogins(Role); }
};

TEST_F(AliasLoginTest, APasswordChangedOnTheServerIsLoggedOnceAndTriedOnceUntilTheFileIsMended) {
    Clock::duration took{};
    ExpectEveryTableCounted(Round(&took));
    {
        pgtest::PgSql admin(cluster_, "recovery");
        admin.Exec(std::string("ALTER ROLE ") + Role + " PASSWORD " +
                   pgtest::PgSql::Literal("Changed-Ember-2208"));
        admin.Exec(std::string("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '") +
                   Role + "'");
    }
    const int refused_before = FailedLogins();
    std::vector<Snapshot::Change> told;
    const std::string words = std::string("password authentication failed for user \"") + Role + "\"";
    for (const engine::CountOutcome& outcome : Round(&took, &told, 200ms)) {
        EXPECT_EQ(outcome.code, engine::code::LoginRefused) << outcome.failure;
    }
    ASSERT_EQ(told.size(), 3U);
    for (const Snapshot::Change& change : told) {
        EXPECT_FALSE(change.up);
        EXPECT_NE(change.failure.find(words), std::string::npos) << change.failure;
        EXPECT_EQ(change.failure.find(folder_ / "pgpass"), std::string::npos) << change.failure;
    }
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " after the refusal");
        for (const engine::CountOutcome& outcome : Round(&took, &told, 200ms)) {
            EXPECT_EQ(outcome.records, -1);
        }
        EXPECT_TRUE(told.empty());
    }
    EXPECT_EQ(FailedLogins(), refused_before + 1);
    // The password file mended: that is another login, tried at once.
    folder_.Write("pgpass", cluster_.SocketFolder() + ":" + cluster_.PortText() + ":recovery:" + Role +
                                ":Changed-Ember-2208\n");
    ::chmod((folder_ / "pgpass").c_str(), 0600);
    ExpectEveryTableCounted(Round(&took, &told, 200ms));
    EXPECT_EQ(told.size(), 3U);
    EXPECT_EQ(FailedLogins(), refused_before + 1);
}

} // namespace
