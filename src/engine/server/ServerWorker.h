#pragma once

#include "Engine.h"
#include "ErrorStack.h"
#include "work/WakeEvent.h"

#include <any>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace engine {

class WaitBudget;

// Runs the blocking calls of one server database, one after the other, on a thread of
// its own, so that the engine's callers wait only as long as they choose: the engine's
// contract stays synchronous, while a server that is slow, frozen or gone holds nothing
// but this thread.
//
// A call is a piece of work with a key that says what it asks ("the exact count of
// TakipData"). The caller waits for its answer up to a bound; past it, the call fails
// with ServerBusy, the work goes on, and its answer is kept for the next call with the
// same key (for a few seconds, then dropped). While one call's work runs, a call with
// another key fails at once with ServerBusy instead of queueing behind it, so a frozen
// server costs each caller at most one wait and never piles up work.
//
// The work records its failures on the thread's own error stack (ThreadErrors), which
// the answer carries back to the caller's. Waits on the thread must also watch Wake(),
// which the destructor signals, so that closing never waits for a frozen server.
class ServerWorker {
public:
    using Clock = std::chrono::steady_clock;
    // Runs on the thread; its code and `value` are the answer.
    using Work = std::function<Result(std::any& value)>;

    // `interrupt`, when given, runs on the closing thread before it waits for the work
    // in progress: a way to cancel a blocking call that cannot watch Wake().
    explicit ServerWorker(std::function<void()> interrupt = {});
    ~ServerWorker();

    ServerWorker(const ServerWorker&) = delete;
    ServerWorker& operator=(const ServerWorker&) = delete;

    // Runs `work` under `key` and waits for its answer: as long as `budget` allows (and
    // books the wait there), or until it comes when `budget` is null, and then also for
    // the work of another key in progress to end before it. On an answer, its code, with
    // its entries put on `errors` and its value in `value`; otherwise ServerBusy on
    // `errors`. An answer kept from an earlier call with the same key is taken at once
    // instead.
    Result Call(const std::string& key, Work work, WaitBudget* budget, ErrorStack& errors, std::any* value);

    // Only for the work, on the thread.
    ErrorStack& ThreadErrors() { return thread_errors_; }
    const WakeEvent& Wake() const { return wake_; }

    // How long an answer that nobody took is kept.
    static constexpr std::chrono::seconds KeptFor{5};

private:
    struct Answer {
        Result code = code::Ok;
        ErrorStack errors;
        std::any value;
        Clock::time_point done;
    };
    struct Job {
        Job(const std::string& given_key, Work given_work) : key(given_key), work(std::move(given_work)) {}

        std::string key;
        Work work;
        bool started = false;
        bool finished = false;
        bool waited_for = true; // a caller waits; otherwise the answer is kept when it comes
        Answer answer;
    };

    void Run();
    // Hands an answer to the caller.
    static Result Deliver(Answer& answer, ErrorStack& errors, std::any* value);
    void DropStale(Clock::time_point now);

    std::function<void()> interrupt_;
    WakeEvent wake_;
    ErrorStack thread_errors_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The work given and not yet taken, at most one; held in place rather than made on the
    // heap for each call.
    std::optional<Job> job_;
    std::map<std::string, Answer> kept_;
    bool stopping_ = false;
    std::thread thread_; // last, so that it starts once everything above is made
};

} // namespace engine
