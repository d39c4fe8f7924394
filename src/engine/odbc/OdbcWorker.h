#pragma once

#include "Engine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class ErrorStack;
class OdbcConnection;

// The thread that makes every ODBC call of one database, in order, so that a driver that
// blocks (a server stopped, frozen or far away; a table locked) never holds the caller
// past the wait it chose. The caller still sees one synchronous call: Run hands a job over
// and waits for its answer up to a bound.
//
// One job runs at a time. While it runs, a job for another question fails at once, so
// that a tick that asks for several counts waits for one bound at most. An answer that
// came too late is kept for the next request of the same question, which takes it without
// asking the server again. Destroying the worker never waits for a call that is still
// under way: the thread is left to finish it, frees the connection, and ends.
class OdbcWorker {
public:
    // What a job does on the worker's thread: its code, its failure's entries on
    // `errors` (handed back to the caller), and a number for the caller in `value`.
    using Job = std::function<Result(OdbcConnection& connection, ErrorStack& errors, std::int64_t* value)>;

    explicit OdbcWorker(std::unique_ptr<OdbcConnection> connection);
    ~OdbcWorker();
    OdbcWorker(const OdbcWorker&) = delete;
    OdbcWorker& operator=(const OdbcWorker&) = delete;

    // Runs `job` and waits at most `wait` for its answer: the job's code, its entries put on
    // `errors`, its number in `value`. ServerTimeout when the wait ran out, or at once when
    // a job for another question is still running. `question` names what is asked, so
    // that a late answer goes only to the same question; 0 asks for none to be kept.
    Result Run(std::uint64_t question, Job job, std::chrono::milliseconds wait, ErrorStack& errors,
               std::int64_t* value);

    // A number of its own for each question an owner will ask again and again.
    static std::uint64_t NewQuestion();

private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace engine
