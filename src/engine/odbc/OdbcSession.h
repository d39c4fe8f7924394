#pragma once

#include "Engine.h"
#include "odbc/OdbcConnection.h"
#include "server/ServerWorker.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class ErrorStack;
class WaitBudget;

// One ODBC database's connection and the thread that makes every call on it (a
// ServerWorker), so that a driver that blocks (a server stopped, frozen or far away; a
// table locked) never holds the caller past the wait it chose. ODBC calls cannot watch
// the worker's wake-up, so a session whose call is still under way when it closes ends
// on a thread of its own once that call returns: closing never waits for the server.
class OdbcSession {
public:
    // What a job does on the session's thread: its code, its failure's entries on
    // `errors` (handed back to the caller), and a number for the caller in `value`.
    using Job = std::function<Result(OdbcConnection& connection, ErrorStack& errors, std::int64_t* value)>;

    OdbcSession(const OdbcLibrary& odbc, std::shared_ptr<const OdbcSettings> settings);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // Runs `job` under `key` (ServerWorker::Call says how keys share answers) and waits
    // for its answer at most `longest`, and no more than `budget` allows when given (the
    // wait is booked there). Without a budget the call also waits, within `longest`, for
    // a call of another key that is still under way. The job's code, entries and value;
    // ServerBusy when no answer came in time.
    Result Run(const std::string& key, Job job, std::chrono::milliseconds longest, WaitBudget* budget,
               ErrorStack& errors, std::int64_t* value);

    // Ends the session: at once when no call is under way, else as said above.
    static void Close(std::unique_ptr<OdbcSession> session);

private:
    static constexpr std::chrono::milliseconds RetryPause{10};

    Result RunOnce(const std::string& key, const Job& job, std::chrono::milliseconds longest,
                   WaitBudget* budget, ErrorStack& errors, std::int64_t* value);

    OdbcConnection connection_;
    // Set from a call's start until its job has returned.
    std::atomic<bool> busy_{false};
    // Last, so that its thread ends before the connection goes.
    ServerWorker worker_;
};

} // namespace engine
