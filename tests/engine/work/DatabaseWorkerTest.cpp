#include "work/DatabaseWorker.h"

#include "ErrorStack.h"
#include "work/WaitBudget.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace {

namespace code = engine::code;
using namespace std::chrono_literals;
using engine::DatabaseJob;
using engine::DatabaseWorker;
using engine::Deadline;
using engine::JobRun;
using engine::Result;
using engine::WaitBudget;
using Clock = std::chrono::steady_clock;

// A job that takes `takes` (unless the database closes first), counts its runs, and
// answers `result` with the number of its run.
class SlowJob final : public DatabaseJob {
public:
    explicit SlowJob(Clock::duration takes, const char* what = "the count of T", Result result = code::Ok)
        : DatabaseJob(what), takes_(takes), result_(result) {}

    Result Run(const JobRun& run) override {
        pollfd wake{run.wake.Fd(), POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(takes_).count()));
        answer = ++runs;
        return run.wake.Signalled() ? code::ServerLost : result_;
    }

    std::atomic<int> runs{0};
    int answer = 0;

private:
    Clock::duration takes_;
    Result result_;
};

TEST(WaitBudgetTest, EachPeriodHasItsAllowance) {
    WaitBudget budget(250ms);
    const WaitBudget::Clock::time_point start{};
    EXPECT_EQ(budget.Allowance(start + 1s), WaitBudget::Clock::duration(250ms));
    budget.Spend(200ms);
    EXPECT_EQ(budget.Allowance(start + 1s + 300ms), WaitBudget::Clock::duration(50ms));
    budget.Spend(80ms);
    EXPECT_EQ(budget.Allowance(start + 1s + 400ms), WaitBudget::Clock::duration::zero());
    // A second after the first wait of the last one, the whole allowance is back.
    EXPECT_EQ(budget.Allowance(start + 2s), WaitBudget::Clock::duration(250ms));

    // A round's budget: most of each round, from its first wait.
    WaitBudget rounds(9s, 9s);
    EXPECT_EQ(rounds.Allowance(start), WaitBudget::Clock::duration(9s));
    rounds.Spend(8s);
    EXPECT_EQ(rounds.Allowance(start + 8s), WaitBudget::Clock::duration(1s));
    EXPECT_EQ(rounds.Allowance(start + 10s), WaitBudget::Clock::duration(9s));

    WaitBudget unbounded;
    EXPECT_FALSE(unbounded.Bounded());
    EXPECT_EQ(unbounded.Allowance(start), std::nullopt);
    EXPECT_FALSE(WaitBudget(0ms).Bounded());
}

TEST(DatabaseWorkerTest, AnAnswerInTimeIsGivenWithItsEntries) {
    DatabaseWorker worker;
    engine::ErrorStack errors;
    const auto job = std::make_shared<SlowJob>(0ms);
    EXPECT_EQ(worker.Call(job, Deadline::In(1s), {}, errors), code::Ok);
    EXPECT_EQ(job->answer, 1);

    class Failing final : public DatabaseJob {
    public:
        Failing() : DatabaseJob("the opening of T") {}
        Result Run(const JobRun& run) override { return run.errors.Raise(code::TableNotFound, 0, "T"); }
    };
    EXPECT_EQ(worker.Call(std::make_shared<Failing>(), Deadline::In(1s), {}, errors), code::TableNotFound);
    ASSERT_EQ(errors.Size(), 1);
    EXPECT_EQ(errors.Entry(1)->context, "T");
}

// An answer that comes after its caller stopped waiting stays in the job: a call within
// the keeping takes it without running the job again, a call after it runs the job
// afresh. The keeping is how soon the program said it asks again. An answer that says
// the server could not be reached is never kept: the next call tries again.
TEST(DatabaseWorkerTest, ALateAnswerIsKeptUntilTheNextRoundThenDropped) {
    struct Case {
        const char* what;
        std::chrono::milliseconds round;
        Result answer;
        int runs; // of the job once the second round has its answer
    };
    const Case cases[] = {
        {"a round shorter than the keeping", 150ms, code::Ok, 1},
        {"a round longer than the keeping", 700ms, code::Ok, 2},
        {"a failure of the table's own", 150ms, code::TableNotFound, 1},
        {"a lost connection", 150ms, code::ServerLost, 2},
        {"a connection not made", 150ms, code::ServerConnectFailed, 2},
        {"a refused login", 150ms, code::LoginRefused, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseWorker worker(300ms, 0s);
        engine::ErrorStack errors;
        const auto job = std::make_shared<SlowJob>(100ms, "the count of T", c.answer);
        WaitBudget tick(10ms);
        EXPECT_EQ(worker.Call(job, Deadline::In(10ms), {&tick}, errors), code::ServerBusy);
        EXPECT_NE(errors.Entry(2)->context.find("next round"), std::string::npos);
        std::this_thread::sleep_for(c.round);
        WaitBudget next(1s);
        EXPECT_EQ(worker.Call(job, Deadline::In(1s), {&next}, errors), c.answer);
        EXPECT_EQ(job->runs, c.runs);
        EXPECT_EQ(job->answer, c.runs);
    }
}

// While one job runs, another's call fails at once, naming the one it would wait for,
// unless its caller chose to wait for it; then both run, one after the other.
TEST(DatabaseWorkerTest, AnotherJobWaitsOnlyWhenItsCallerChoseTo) {
    DatabaseWorker worker;
    engine::ErrorStack errors;
    const auto first = std::make_shared<SlowJob>(200ms, "the count of A");
    const auto second = std::make_shared<SlowJob>(0ms, "the count of B");
    WaitBudget tick(10ms);
    EXPECT_EQ(worker.Call(first, Deadline::In(5s), {&tick}, errors), code::ServerBusy);
    EXPECT_EQ(worker.Call(second, Deadline::In(5s), {&tick}, errors), code::ServerBusy);
    EXPECT_NE(errors.Entry(2)->context.find("the count of A"), std::string::npos);
    EXPECT_EQ(second->runs, 0);

    EXPECT_EQ(worker.Call(second, Deadline::In(5s), {nullptr, true}, errors), code::Ok);
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 1);
}

// Without a budget a caller waits for its job's deadline and the grace, and no longer,
// however long the job goes on past it.
TEST(DatabaseWorkerTest, ACallerWaitsTheDeadlineAndTheGraceNoLonger) {
    DatabaseWorker worker;
    engine::ErrorStack errors;
    const auto job = std::make_shared<SlowJob>(20s);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(worker.Call(job, Deadline::In(100ms), {}, errors), code::ServerBusy);
    const Clock::duration waited = Clock::now() - start;
    EXPECT_GE(waited, 100ms + DatabaseWorker::Grace);
    EXPECT_LT(waited, 10s);
    // A program that counts once is not promised a later count.
    EXPECT_NE(errors.Entry(2)->context.find("within its time"), std::string::npos);
}

// A caller may wait less than its job is given: a count that must connect first has
// CONNECT TIMEOUT more, which a tick or a round does not wait for. The job goes on.
TEST(DatabaseWorkerTest, ACallerWaitsNoLongerThanItsLongestWait) {
    DatabaseWorker worker(1s);
    engine::ErrorStack errors;
    const auto job = std::make_shared<SlowJob>(1s);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(worker.Call(job, Deadline::In(5s), {nullptr, false, 200ms}, errors), code::ServerBusy);
    const Clock::duration waited = Clock::now() - start;
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 900ms);
    // A second call of the job still under way waits no longer either.
    EXPECT_EQ(worker.Call(job, Deadline::In(5s), {nullptr, false, 100ms}, errors), code::ServerBusy);
    EXPECT_LT(Clock::now() - start, 900ms);
    EXPECT_EQ(worker.Call(job, Deadline::In(5s), {}, errors), code::Ok);
    EXPECT_EQ(job->runs, 1);
}

TEST(DatabaseWorkerTest, ClosingEndsAWaitOnTheWakeEvent) {
    const auto job = std::make_shared<SlowJob>(60s);
    {
        DatabaseWorker worker;
        engine::ErrorStack errors;
        WaitBudget tick(10ms);
        EXPECT_EQ(worker.Call(job, Deadline::In(60s), {&tick}, errors), code::ServerBusy);
    }
    EXPECT_EQ(job->runs, 1);
}

// A job that watches nothing holds its thread, but not the closing: the worker and what
// its jobs use end once the job returns, the worker first.
TEST(DatabaseWorkerTest, RetiringNeverWaitsForAJobThatCannotBeInterrupted) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    class Blocked final : public DatabaseJob {
    public:
        explicit Blocked(std::shared_future<void> until)
            : DatabaseJob("a frozen call"), until_(std::move(until)) {}
        Result Run(const JobRun&) override {
            until_.wait();
            return code::Ok;
        }

    private:
        std::shared_future<void> until_;
    };
    struct Used {
        explicit Used(std::atomic<bool>* flag) : gone(flag) {}
        ~Used() { gone->store(true); }
        std::atomic<bool>* gone;
    };
    std::atomic<bool> gone{false};
    auto worker = std::make_unique<DatabaseWorker>();
    engine::ErrorStack errors;
    WaitBudget tick(10ms);
    EXPECT_EQ(worker->Call(std::make_shared<Blocked>(released), Deadline::In(1s), {&tick}, errors),
              code::ServerBusy);
    DatabaseWorker::Retire(std::move(worker), std::make_unique<Used>(&gone));
    EXPECT_FALSE(gone);
    release.set_value();
    for (int wait = 0; wait < 500 && !gone; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone);
}

// What a job used and let go of ends on the worker's thread.
TEST(DatabaseWorkerTest, WhatIsReleasedEndsOnTheWorkersThread) {
    struct Noted {
        explicit Noted(std::promise<std::thread::id>* promise) : ended(promise) {}
        ~Noted() { ended->set_value(std::this_thread::get_id()); }
        std::promise<std::thread::id>* ended;
    };
    std::promise<std::thread::id> ended;
    std::future<std::thread::id> where = ended.get_future();
    DatabaseWorker worker;
    worker.Release(std::make_shared<Noted>(&ended));
    ASSERT_EQ(where.wait_for(10s), std::future_status::ready);
    EXPECT_NE(where.get(), std::this_thread::get_id());
}

// A call that no answer reached fails with the code its worker was made with (a share's
// worker says ShareBusy), and so does one that would have to wait for another job.
TEST(DatabaseWorkerTest, AnUnansweredCallFailsWithItsWorkersCode) {
    DatabaseWorker worker({}, DatabaseWorker::MinimumKeep, code::ShareBusy);
    engine::ErrorStack errors;
    WaitBudget tick(10ms);
    const auto first = std::make_shared<SlowJob>(300ms, "the count of A");
    EXPECT_EQ(worker.Call(first, Deadline::In(5s), {&tick}, errors), code::ShareBusy);
    EXPECT_EQ(errors.Entry(1)->code, code::ShareBusy);
    EXPECT_EQ(worker.Call(std::make_shared<SlowJob>(0ms), Deadline::In(5s), {&tick}, errors),
              code::ShareBusy);
    EXPECT_EQ(errors.Entry(2)->code, code::ShareBusy);
}

// The worker is idle only once what was released has ended too: a share's file whose
// close waits for its server holds the thread as a job would, and a worker ended in place
// would wait for it.
TEST(DatabaseWorkerTest, IdleWaitsForWhatWasReleasedToEnd) {
    struct Slow {
        ~Slow() { std::this_thread::sleep_for(300ms); }
    };
    DatabaseWorker worker;
    worker.Release(std::make_shared<Slow>());
    EXPECT_FALSE(worker.Idle(0ms));
    EXPECT_FALSE(worker.Busy());
    EXPECT_TRUE(worker.Idle(5s));
}

} // namespace
