#include "dbengine/serve/AliasWorker.h"

#include "MetricsText.h"
#include "ScriptedEngine.h"
#include "dbengine/serve/MetricsPage.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// One alias's worker over a scripted engine: what a round opens, keeps and tries again,
// and what a round that does not end by its deadline leaves on the page.
namespace {

using namespace std::chrono_literals;
using dbengine::AliasWorker;
using dbengine::ServeOptions;
using dbengine::Snapshot;
using tables::test::Script;
using tables::test::ScriptedEngine;
namespace code = engine::code;

// A scripted engine whose exact count waits, while the gate is shut, until it opens.
class GatedEngine : public ScriptedEngine {
public:
    GatedEngine(Script& script, std::mutex& mutex, std::condition_variable& opened, bool& shut)
        : ScriptedEngine(script), mutex_(mutex), opened_(opened), shut_(shut) {}

    engine::Result GetExactRecordCount(engine::CursorHandle cursor, std::int32_t* count) override {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return !shut_; });
        return ScriptedEngine::GetExactRecordCount(cursor, count);
    }

private:
    std::mutex& mutex_;
    std::condition_variable& opened_;
    bool& shut_;
};

class AliasWorkerTest : public testing::Test {
protected:
    AliasWorkerTest() {
        script_.tables["A.DB"].records = 10;
        script_.tables["B.DB"].records = 20;
        script_.tables["B.DB"].exact_result = code::CountSkipped;
        script_.tables["B.DB"].plain_records = 19;
    }

    std::unique_ptr<AliasWorker> Worker(std::unique_ptr<engine::Engine> engine) {
        return std::make_unique<AliasWorker>(std::move(engine), 0, target_, nullptr, snapshot_,
                                             [this](const std::vector<Snapshot::Change>& changes) {
                                                 const std::lock_guard lock(log_mutex_);
                                                 changes_.insert(changes_.end(), changes.begin(),
                                                                 changes.end());
                                             });
    }

    Script script_;
    const ServeOptions::Target target_{"Vorn2002", {"A.DB", "B.DB", "C.DB"}};
    Snapshot snapshot_{{target_}};
    std::mutex log_mutex_;
    std::vector<Snapshot::Change> changes_;
};

TEST_F(AliasWorkerTest, ARoundCountsWhatOpensAndTriesTheRestAgainNextRound) {
    const auto worker = Worker(std::make_unique<ScriptedEngine>(script_));
    std::vector<engine::CountOutcome> outcomes = worker->Round();
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[0].records, 10);
    EXPECT_EQ(outcomes[0].method, engine::CountMethod::Exact);
    EXPECT_EQ(outcomes[1].records, 19);
    EXPECT_EQ(outcomes[1].method, engine::CountMethod::Plain);
    EXPECT_EQ(outcomes[2].code, code::TableNotFound);
    EXPECT_FALSE(outcomes[2].failure.empty());
    // A server login comes from libpq's own files: serve never hands the engine one.
    EXPECT_EQ(script_.database_password, "");

    // The table that appeared is counted; those that stayed open are not opened again.
    script_.tables["C.DB"].records = 3;
    script_.tables["A.DB"].records = 11;
    outcomes = worker->Round();
    EXPECT_EQ(outcomes[0].records, 11);
    EXPECT_EQ(outcomes[2].records, 3);
    EXPECT_EQ(script_.Calls("OpenTable A.DB").size(), 1U);
    EXPECT_EQ(script_.Calls("OpenTable C.DB").size(), 2U);
    EXPECT_EQ(script_.Calls("OpenDatabase").size(), 1U);

    // A table whose count fails has its cursor closed, so that the next round opens it afresh.
    script_.tables["A.DB"].exact_result = code::TableUnreadable;
    script_.tables["A.DB"].plain_result = code::TableUnreadable;
    EXPECT_FALSE(worker->Round()[0].Counted());
    script_.tables["A.DB"].exact_result = code::Ok;
    script_.tables["A.DB"].plain_result = code::Ok;
    EXPECT_EQ(worker->Round()[0].records, 11);
    EXPECT_EQ(script_.Calls("OpenTable A.DB").size(), 2U);
}

TEST_F(AliasWorkerTest, AnEngineOrDatabaseThatDoesNotOpenFailsEveryTableAndIsTriedAgain) {
    const auto worker = Worker(std::make_unique<ScriptedEngine>(script_));
    script_.open_database_result = code::UnknownAlias;
    for (const engine::CountOutcome& outcome : worker->Round()) {
        EXPECT_EQ(outcome.code, code::UnknownAlias);
        EXPECT_FALSE(outcome.Counted());
    }
    script_.open_database_result = code::Ok;
    EXPECT_EQ(worker->Round()[0].records, 10);
    EXPECT_EQ(script_.starts, 1);
    EXPECT_EQ(script_.Calls("OpenDatabase").size(), 2U);
}

TEST_F(AliasWorkerTest, ARoundPastItsDeadlineShowsItsTablesDownUntilItEnds) {
    std::mutex gate;
    std::condition_variable opened;
    bool shut = false;
    dbengine::MetricsPage page(snapshot_, "1");
    auto worker = Worker(std::make_unique<GatedEngine>(script_, gate, opened, shut));
    const auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    worker->Start(1s);
    ASSERT_TRUE(until([&] { return Samples(*page.Text(), "dbengine_table_records").size() == 2; }));
    {
        const std::lock_guard lock(gate);
        shut = true;
    }
    // The next round starts within the interval and hangs on its first count; its
    // deadline passes while it does.
    std::optional<Snapshot::Clock::time_point> deadline;
    ASSERT_TRUE(until([&] { return (deadline = snapshot_.NextDeadline()).has_value(); }));
    std::this_thread::sleep_until(*deadline);
    EXPECT_EQ(snapshot_.Expire(Snapshot::Clock::now()).size(), 3U);
    const std::string stale = *page.Text();
    EXPECT_TRUE(Samples(stale, "dbengine_table_records").empty()) << stale;
    EXPECT_EQ(Samples(stale, "dbengine_table_up").at(R"(alias="Vorn2002",table="A.DB")"), "0");

    {
        const std::lock_guard lock(gate);
        shut = false;
    }
    opened.notify_all();
    EXPECT_TRUE(until([&] { return Samples(*page.Text(), "dbengine_table_records").size() == 2; }));
    worker->RequestStop();
    EXPECT_TRUE(worker->WaitUntilEnded(Snapshot::Clock::now() + 5s));
    worker.reset();
    EXPECT_EQ(script_.exits, 1);
    // The worker tells what its rounds changed: B.DB counted by its plain count and C.DB's
    // failure once, however many rounds they lasted, the return of the tables that the
    // deadline had marked down (B.DB's by its plain count again), and C.DB's own failure
    // again, since the deadline's "no count" had taken its place.
    const std::lock_guard lock(log_mutex_);
    std::vector<std::string> told;
    for (const Snapshot::Change& change : changes_) {
        told.push_back(change.table + (change.up ? " up" : " down") +
                       (change.up ? std::string(" ") + engine::CountMethodName(change.method) : "") +
                       (change.returned ? " again" : ""));
    }
    EXPECT_EQ(told, (std::vector<std::string>{"B.DB up plain", "C.DB down", "A.DB up exact again",
                                              "B.DB up plain again", "C.DB down"}));
}

} // namespace
