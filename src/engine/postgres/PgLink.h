#pragma once

#include "Engine.h"
#include "postgres/PgHandles.h"
#include "postgres/PgRows.h"
#include "postgres/PgSettings.h"
#include "work/Deadline.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
struct JobRun;

// The connection of one PostgreSQL database, through the libpq it is given. It runs on
// the database's worker thread, so it may wait on the network, but never past its job's
// deadline and never once the worker's wake event is signalled: a connection is made with
// libpq's non-blocking connect, moved on whenever its socket is ready, and a statement's
// transaction is bounded on the server by what is left of the deadline, its answer awaited
// that long and a short grace. A connection that breaks is made again by the next
// statement.
//
// Every statement runs as an unnamed statement in a pipeline of its own, after one that
// makes its transaction read-only, bounds it and turns JIT off, so that nothing depends on
// the session: a pooler in transaction mode may give each statement another server
// connection. The server's notices are taken and dropped: libpq would otherwise print
// each of them, unbounded and uncleaned, on standard error.
class PgLink {
public:
    PgLink(const PgLibrary& pq, std::unique_ptr<PgSettings> settings);

    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Whether a connection is up; from any thread.
    bool Connected() const { return connected_.load(); }

    // Connects: at the database's open. Ok, or ServerConnectFailed with the server's or
    // libpq's message on the error stack ("timeout expired" when it did not finish by the
    // deadline).
    Result Connect(const JobRun& run);

    // Runs one SELECT with text parameters, passed apart from the statement. Reads at
    // most `max_rows` rows of its answer into `rows`: an answer with more, with rows of
    // another shape, a cell past PgRows::MaxCell or anything but rows fails with
    // ServerAnswerInvalid, and the connection, which may still be sending, is left. Ok;
    // ServerTimeout when the server cancelled it at the deadline; ServerRejected with
    // the server's message, and `rows` then holds its SQLSTATE; ServerLost when no
    // connection could be made or it broke.
    Result Run(const char* sql, std::initializer_list<const char*> parameters, int max_rows, PgRows* rows,
               const JobRun& run);

    const PgSettings& Settings() const { return *settings_; }

    // Whether the database's encoding is UTF-8, as the server said when the connection
    // was made: only then can a name's Unicode case partners be sent to it.
    bool Utf8() const { return utf8_; }

private:
    // Reads the answer to the pipeline just sent.
    Result Collect(int max_rows, PgRows* rows, const JobRun& run);
    // Reads the results of one statement of the pipeline, up to its end.
    Result CollectOne(int max_rows, PgRows* rows, PgResult* refusal, Deadline::Clock::time_point until,
                      const JobRun& run);
    // Sends what libpq still holds and waits until a result is ready, or `until`.
    Result AwaitAnswer(Deadline::Clock::time_point until, const JobRun& run);
    // Makes a connection when there is none, moving the handshake on whenever its socket
    // is ready. Ok when connected; otherwise `failure` with the reason.
    Result Handshake(Result failure, const JobRun& run);
    // Drops the connection and returns ServerLost with `message`.
    Result Lose(std::string_view message, ErrorStack& errors);
    // Drops the connection after an answer that cannot be read on, and says why.
    Result Refuse(std::string_view why, ErrorStack& errors);
    void Drop();
    // Waits for the socket until `until`; false when the time ran out, polling failed or
    // the wake event came.
    bool WaitFor(short events, Deadline::Clock::time_point until, const JobRun& run) const;
    std::string ConnectionMessage() const;

    const PgLibrary& pq_;
    std::unique_ptr<PgSettings> settings_;
    // The statement timeout of the transaction under way, in milliseconds, as its settings
    // pass it: written in place for every statement.
    std::array<char, 24> timeout_text_{};
    // The answer to those settings, kept so that its cells are not made anew each time.
    PgRows settings_answer_;
    PgConnection connection_;
    std::atomic<bool> connected_{false};
    bool utf8_ = false;
};

} // namespace engine
