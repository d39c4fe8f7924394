#pragma once

#include "Engine.h"
#include "postgres/PgHandles.h"
#include "postgres/PgRows.h"
#include "postgres/PgSettings.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class WakeEvent;

// The connection of one server database, through the libpq it is given. It runs on the
// database's own thread (ServerWorker), so it may wait on the network, but never past a
// bound and never once `wake` is signalled: a statement's answer is awaited at most the
// count timeout and a short grace, and a connection is made with libpq's non-blocking
// connect, moved on whenever its socket is ready, until the connect timeout passes
// without a step. A connection that breaks is made again by the next statement.
//
// Every statement runs as an unnamed statement in a pipeline of its own, after one that
// makes its transaction read-only, bounds it by the count timeout and turns JIT off, so
// that nothing depends on the session: a pooler in transaction mode may give each
// statement another server connection. The server's notices are taken and dropped:
// libpq would otherwise print each of them, unbounded and uncleaned, on standard error.
class PgLink {
public:
    PgLink(const PgLibrary& pq, std::unique_ptr<PgSettings> settings, ErrorStack& errors,
           const WakeEvent& wake);

    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Connects: at the database's open. Ok, or ServerConnectFailed with the server's or
    // libpq's message on the error stack ("timeout expired" when it stalled).
    Result Connect();

    // Runs one SELECT with text parameters, passed apart from the statement. Reads at
    // most `max_rows` rows of its answer into `rows`: an answer with more, with rows of
    // another shape, a cell past PgRows::MaxCell or anything but rows fails with
    // ServerAnswerInvalid, and the connection, which may still be sending, is left. Ok;
    // ServerTimeout when the server cancelled it for taking too long; ServerRejected
    // with the server's message, and `rows` then holds its SQLSTATE; ServerLost when no
    // connection could be made or it broke.
    Result Run(const char* sql, std::initializer_list<const char*> parameters, int max_rows, PgRows* rows);

    const PgSettings& Settings() const { return *settings_; }

private:
    // Reads the answer to the pipeline just sent.
    Result Collect(int max_rows, PgRows* rows);
    // Reads the results of one statement of the pipeline, up to its end.
    Result CollectOne(int max_rows, PgRows* rows, PgResult* refusal,
                      std::chrono::steady_clock::time_point deadline);
    // Sends what libpq still holds and waits until a result is ready, or `deadline`.
    Result AwaitAnswer(std::chrono::steady_clock::time_point deadline);
    // Makes a connection when there is none, moving the handshake on whenever its socket
    // is ready. Ok when connected; otherwise `failure` with the reason.
    Result Handshake(Result failure);
    // Drops the connection and returns ServerLost with `message`.
    Result Lose(std::string_view message);
    // Drops the connection after an answer that cannot be read on, and says why.
    Result Refuse(std::string_view why);
    // Waits for the socket until `deadline`; false when the time ran out, polling failed
    // or the wake event came.
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;
    std::string ConnectionMessage() const;

    const PgLibrary& pq_;
    std::unique_ptr<PgSettings> settings_;
    ErrorStack& errors_;
    const WakeEvent& wake_;
    // The count timeout in milliseconds, as every transaction's settings pass it.
    const std::string count_timeout_;
    // The answer to those settings, kept so that its cells are not made anew each time.
    PgRows settings_answer_;
    PgConnection connection_;
};

} // namespace engine
