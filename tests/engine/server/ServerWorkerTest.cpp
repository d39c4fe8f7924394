/*
 * Checks WaitBudget, which limits how long callers may wait within a second, and ServerWorker,
 * which runs jobs on a thread of its own so that a caller can stop waiting for one. A caller hands
 * Call a key, a job, a budget or null, an error stack and a place for the value. A job that ends
 * in time gives the caller its code, value and errors; otherwise the caller gets ServerBusy while
 * the job runs on. The tests hold jobs back with a future, a sleep or a poll, so that the budget
 * runs out first.
 */
#include "server/ServerWorker.h"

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
using engine::ServerWorker;
using engine::WaitBudget;

TEST(WaitBudgetTest, EachSecondHasItsAllowance) {
    WaitBudget budget(250ms);
    // Times are counted from the clock's zero and passed in, so the test moves through seconds
    // without sleeping.
    const WaitBudget::Clock::time_point start{};
    EXPECT_EQ(budget.Allowance(start + 1s), WaitBudget::Clock::duration(250ms));
    budget.Spend(200ms);
    EXPECT_EQ(budget.Allowance(start + 1s + 300ms), WaitBudget::Clock::duration(50ms));
    // 200 ms and 80 ms make 280 of 250: an overspent budget allows zero, not a negative wait.
    budget.Spend(80ms);
    EXPECT_EQ(budget.Allowance(start + 1s + 400ms), WaitBudget::Clock::duration::zero());
    // A second after the first wait of the last one, the whole allowance is back.
    EXPECT_EQ(budget.Allowance(start + 2s), WaitBudget::Clock::duration(250ms));

    // A budget of zero means no limit, told by nullopt; a zero duration would mean that nothing is
    // left.
    WaitBudget unbounded(0ms);
    EXPECT_FALSE(unbounded.Bounded());
    EXPECT_EQ(unbounded.Allowance(start), std::nullopt);
}

TEST(ServerWorkerTest, AnAnswerInTimeIsGivenWithItsEntries) {
    ServerWorker worker;
    engine::ErrorStack errors;
    WaitBudget budget(1000ms);
    std::any value;
    EXPECT_EQ(worker.Call(
                  "count T",
                  [](std::any& out) {
                      out = 41;
                      return code::Ok;
                  },
                  &budget, errors, &value),
              code::Ok);
    EXPECT_EQ(std::any_cast<int>(value), 41);
    // The job raises its error on the worker's stack, and the entry must reach the caller's. A
    // size of 1 also shows that the successful call added none.
    EXPECT_EQ(worker.Call(
                  "count T",
                  [&worker](std::any&) { return worker.ThreadErrors().Raise(code::ServerLost, 0, "gone"); },
                  nullptr, errors, &value),
              code::ServerLost);
    ASSERT_EQ(errors.Size(), 1);
    EXPECT_EQ(errors.Entry(1)->context, "gone");
}

// A late answer is kept for the next call of the same key; another key meanwhile is
// told at once that the server is busy, and no call waits past its allowance.
TEST(ServerWorkerTest, ALateAnswerGoesToTheNextCallOfItsKey) {
    ServerWorker worker;
    engine::ErrorStack errors;
    WaitBudget budget(50ms);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::any value;
    const auto slow = [released](std::any& out) {
        released.wait();
        out = 7;
        return code::Ok;
    };
    EXPECT_EQ(worker.Call("count A", slow, &budget, errors, &value), code::ServerBusy);
    EXPECT_EQ(worker.Call(
                  "count B", [](std::any&) { return code::Ok; }, &budget, errors, &value),
              code::ServerBusy);
    // Each busy call has added an entry, so the second is from "count B", and it names the job in
    // its way.
    EXPECT_NE(errors.Entry(2)->context.find("count A"), std::string::npos);
    release.set_value();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t got = 0;
    while (got == 0 && std::chrono::steady_clock::now() - start < 5s) {
        // A new budget each round, since the shared one is spent. Zero in got means no answer yet,
        // which works because the job gives 7.
        WaitBudget fresh(50ms);
        if (worker.Call("count A", slow, &fresh, errors, &value) == code::Ok) {
            got = std::any_cast<int>(value);
        }
    }
    EXPECT_EQ(got, 7);
}

// A caller without a budget (an open, say) waits for another key's work to end, and
// then has its own done, where a bounded caller would be told the server is busy.
TEST(ServerWorkerTest, AnUnboundedCallWaitsForTheWorkBeforeIt) {
    ServerWorker worker;
    engine::ErrorStack errors;
    WaitBudget budget(10ms);
    std::atomic<bool> first_done{false};
    EXPECT_EQ(worker.Call(
                  "count A",
                  [&first_done](std::any&) {
                      std::this_thread::sleep_for(100ms);
                      first_done = true;
                      return code::Ok;
                  },
                  &budget, errors, nullptr),
              code::ServerBusy);
    std::any value;
    EXPECT_EQ(worker.Call(
                  "open B",
                  [&first_done](std::any& out) {
                      // Read when this job runs, so it is true only if the 100 ms job, which
                      // outlasted its caller's 10 ms, has ended.
                      out = first_done.load();
                      return code::Ok;
                  },
                  nullptr, errors, &value),
              code::Ok);
    EXPECT_TRUE(std::any_cast<bool>(value));
}

TEST(ServerWorkerTest, ClosingEndsAWaitOnTheWakeEvent) {
    std::atomic<bool> woken{false};
    {
        auto worker = std::make_unique<ServerWorker>();
        engine::ErrorStack errors;
        WaitBudget budget(10ms);
        // The job can't go through the unique_ptr, which reset() empties before it destroys the
        // worker.
        ServerWorker* self = worker.get();
        EXPECT_EQ(worker->Call(
                      "frozen",
                      [self, &woken](std::any&) {
                          pollfd wake{self->Wake().Fd(), POLLIN, 0};
                          ::poll(&wake, 1, 60'000);
                          // Tells a wake from the poll's 60 second timeout, after which the job
                          // would go on as well.
                          woken = self->Wake().Signalled();
                          return code::ServerTimeout;
                      },
                      &budget, errors, nullptr),
                  code::ServerBusy);
        // woken is checked right after this, so destroying the worker has to wait for the job to
        // finish.
        worker.reset();
    }
    EXPECT_TRUE(woken);
}

} // namespace
