#pragma once

#include "Engine.h"
#include "ErrorStack.h"
#include "work/DatabaseJob.h"
#include "work/Deadline.h"
#include "work/WakeEvent.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

class WaitBudget;

// The thread that every blocking call of one database runs on (a server's statements, a
// share's reads), one job after the other, so that the engine's callers wait only as long
// as they choose: the engine's contract stays synchronous, while a database that is slow,
// frozen or gone holds nothing but this thread.
//
// Each job comes with a deadline, which its steps keep to. Its caller waits until the
// deadline and Grace have passed, and no longer than its wait budget allows; past that
// the call fails with the worker's unanswered code (ServerBusy for a server, ShareBusy
// for a share), the job goes on, and its answer is kept in the job for its next call: for
// as long as the program said it takes to ask again, and MinimumKeep more, then dropped,
// so that the next call runs the job afresh. An answer that says the database could not
// be reached (Unreached) is not kept: it tells nothing of the table that the next attempt
// would not tell better, and once the connection is made again it would be wrong, keeping
// a table down for a round after its server is back. While one job runs, a call of
// another job fails at once with that code, unless its caller chose to wait for the one
// before (an open does), so a frozen database costs each caller at most one wait and
// never piles up work.
//
// Waits on the thread must also watch Wake(), which closing signals, so that closing
// never waits for a frozen server; a call that cannot watch it holds the closing only
// when the worker is ended in place rather than through Retire.
class DatabaseWorker {
public:
    using Clock = Deadline::Clock;

    // How much longer than its job's deadline a caller waits: enough for a cancelled step
    // to come back.
    static constexpr std::chrono::milliseconds Grace{300};
    // The shortest time an answer that nobody took is kept.
    static constexpr std::chrono::seconds MinimumKeep{5};
    // How long closing waits for a job under way to return once it was woken: enough for
    // one that watches Wake(), so that such a job ends before the closing does.
    static constexpr std::chrono::milliseconds WokenJobEnds{200};

    // How a caller waits for its job.
    struct Wait {
        // Bounds the wait by its allowance, and books it; null: the deadline alone.
        WaitBudget* budget = nullptr;
        // Waits, within the same bound, for another job under way to end, and then has
        // its own run; otherwise such a call fails at once.
        bool behind_others = false;
        // The longest the caller waits, whatever the deadline: a job may be given longer
        // than its caller waits for it, its answer then going to the next call.
        Clock::duration longest = Clock::duration::max();
    };

    // Whether `code` says that the database could not be reached: such answers are not
    // kept for a later call.
    static bool Unreached(Result code);

    // `asked_again` is how soon the program calls the same job again (zero: once); an
    // answer is kept that long and `minimum_keep` more. A call that gets no answer in time
    // fails with `unanswered`.
    explicit DatabaseWorker(std::chrono::milliseconds asked_again = {},
                            Clock::duration minimum_keep = MinimumKeep, Result unanswered = code::ServerBusy);
    ~DatabaseWorker();

    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Runs `job`, to be over by `deadline`, and waits for its answer as `wait` says. An
    // answer the job kept from an earlier call is given at once instead. The job's code,
    // with its failure's entries on `errors`; the unanswered code when no answer came in
    // time. Only for one thread, the callers', at a time.
    Result Call(const std::shared_ptr<DatabaseJob>& job, Deadline deadline, Wait wait, ErrorStack& errors);

    // Lets go of `what` on the thread, after the job under way: something that the jobs
    // used and that must end where they ran (an ODBC statement of the connection), or
    // whose end may itself wait (a share's file, whose close the client may send to its
    // server). Without memory to queue it, it ends here once no job is under way.
    void Release(std::shared_ptr<void> what) noexcept;

    // Whether a job was handed over and has not yet returned.
    bool Busy() const;
    // Waits up to `within` for the job under way to return and for what was released to
    // end; whether the thread has nothing left to do.
    bool Idle(Clock::duration within);

    // Only for what runs on the thread.
    ErrorStack& ThreadErrors() { return thread_errors_; }
    const WakeEvent& Wake() const { return wake_; }

    // Ends `worker`, and after it `rest`, what its jobs use (a connection): at once when
    // no job is under way or the one under way returns once woken, else on a thread of
    // their own once the job has returned, so that closing a database never waits for a
    // call that cannot be interrupted.
    template <class Rest>
    static void Retire(std::unique_ptr<DatabaseWorker> worker, std::unique_ptr<Rest> rest);
    // The same for a worker whose jobs use nothing but what was released to it.
    static void Retire(std::unique_ptr<DatabaseWorker> worker) {
        Retire(std::move(worker), std::unique_ptr<DatabaseWorker>());
    }

private:
    void Run();
    // Asks the thread to end, and signals Wake().
    void Stop();
    // Hands the job's answer to its caller and leaves the job idle.
    static Result Deliver(DatabaseJob& job, ErrorStack& errors);
    // Fails the call of `job` with the unanswered code, and `why` in its second entry.
    Result Unanswered(const DatabaseJob& job, const std::string& why, ErrorStack& errors) const;

    const Clock::duration keep_;
    const bool asked_again_;
    const Result unanswered_;
    WakeEvent wake_;
    ErrorStack thread_errors_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The job handed over and not yet returned, at most one.
    std::shared_ptr<DatabaseJob> current_;
    std::vector<std::shared_ptr<void>> released_;
    // Whether the thread is letting go of what was released, outside the lock.
    bool releasing_ = false;
    bool stopping_ = false;
    std::thread thread_; // last, so that it starts once everything above is made
};

template <class Rest>
void DatabaseWorker::Retire(std::unique_ptr<DatabaseWorker> worker, std::unique_ptr<Rest> rest) {
    // The worker goes first, so that no job outlives what it uses.
    struct Ending {
        std::unique_ptr<DatabaseWorker> worker;
        std::unique_ptr<Rest> rest;
        ~Ending() {
            worker.reset();
            rest.reset();
        }
    };
    if (!worker) {
        rest.reset();
        return;
    }
    worker->Stop();
    if (worker->Idle(WokenJobEnds)) {
        const Ending now{std::move(worker), std::move(rest)};
        return;
    }
    // Without memory for the ending, it is made here, once the job returned.
    std::unique_ptr<Ending> ending(new (std::nothrow) Ending{std::move(worker), std::move(rest)});
    if (!ending) {
        const Ending here{std::move(worker), std::move(rest)};
        return;
    }
    try {
        std::thread([ending = std::move(ending)]() mutable { ending.reset(); }).detach();
    } catch (const std::system_error&) {
        // Without a thread of its own, the ending was made where the thread failed to start,
        // once the job returned.
    } catch (const std::bad_alloc&) {
        // The same without memory for the thread.
    }
}

} // namespace engine
