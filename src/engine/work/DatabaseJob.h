#pragma once

#include "Engine.h"
#include "ErrorStack.h"
#include "work/Deadline.h"

#include <cstdint>
#include <string>

namespace engine {

class WakeEvent;

// What a job is given on its database's worker thread: where its failures go, when it
// must be over, and the event that tells it the database is closing, which every wait of
// its own (a poll on a socket, say) must watch beside what it waits for.
struct JobRun {
    ErrorStack& errors;
    Deadline deadline;
    const WakeEvent& wake;
};

// One kind of work of one database, such as a table's exact count or the opening of a
// table, that a driver makes once and hands to the database's worker (DatabaseWorker)
// each time it is wanted. A job holds its inputs and its answer in fields of its own, set
// by Run on the worker's thread and read by the caller once the worker's call has
// returned Ok, so that calling it again and again makes nothing anew. An answer that
// comes after its caller stopped waiting stays in the job, for its next call.
class DatabaseJob {
public:
    // `what` says what the job asks, for the entries of a caller that it keeps waiting
    // ("the exact count of TakipData").
    explicit DatabaseJob(std::string what) : what_(std::move(what)) {}
    virtual ~DatabaseJob() = default;

    DatabaseJob(const DatabaseJob&) = delete;
    DatabaseJob& operator=(const DatabaseJob&) = delete;

    const std::string& What() const { return what_; }

    // The work, on the worker's thread: its code is the answer's, and a failure's entries
    // go on run.errors. It ends by run.deadline, each of its steps bounded by what is left
    // of it (Deadline::Within).
    virtual Result Run(const JobRun& run) = 0;

private:
    friend class DatabaseWorker;
    enum class State : std::uint8_t { Idle, Running, Answered };

    const std::string what_;
    // The worker's, under its lock.
    State state_ = State::Idle;
    bool started_ = false;
    Deadline deadline_;
    Result code_ = code::Ok;
    ErrorStack errors_;
    Deadline::Clock::time_point kept_until_{};
};

} // namespace engine
