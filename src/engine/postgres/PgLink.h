#pragma once

#include "Engine.h"
#include "postgres/PgConnectFailure.h"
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
class LoginBackoff;
class Notices;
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
    // `login` is the alias's and user's LoginBackoff; `notices` where the link says what
    // fails nothing, none where null.
    PgLink(const PgLibrary& pq, std::unique_ptr<PgSettings> settings, std::shared_ptr<LoginBackoff> login,
           std::shared_ptr<Notices> notices);

    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Whether a connection is up; from any thread.
    bool Connected() const { return connected_.load(); }

    // Connects: at the database's open. Ok; LoginRefused when the server refused the
    // login, or refused it a short while ago (LoginBackoff); otherwise ServerConnectFailed
    // with the server's or libpq's message on the error stack ("timeout expired" when it
    // did not finish by the deadline).
    Result Connect(const JobRun& run);

    // Runs one SELECT with text parameters, passed apart from the statement. Reads at
    // most `max_rows` rows of its answer into `rows`: an answer with more, with rows of
    // another shape, a cell past PgRows::MaxCell or anything but rows fails with
    // ServerAnswerInvalid, and the connection, which may still be sending, is left. Ok;
    // ServerTimeout when the server cancelled it at the deadline; ServerRejected with
    // the server's message, and `rows` then holds its SQLSTATE; ServerLost when no
    // connection could be made or it broke; LoginRefused as for Connect.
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
    // is ready. Ok when connected; LoginRefused; otherwise `failure` with the reason.
    Result Handshake(Result failure, const JobRun& run);
    // The password file to hand libpq for the next connection, null for libpq's own
    // choice: PgPasswordFile::None when libpq would ignore the file, which is then said
    // once. Remembers the file's path, which libpq's words must not show, and its version.
    const char* PasswordFile();
    // What the next login is tried with, as its LoginBackoff tells logins apart: the
    // alias's password, or for a login without one the password file as PasswordFile last
    // found it, so that a file mended after a refusal is tried at once.
    std::string_view LoginKey() const;
    // Drops the connection and returns ServerLost with `message`.
    Result Lose(std::string_view message, ErrorStack& errors);
    // Drops the connection after an answer that cannot be read on, and says why.
    Result Refuse(std::string_view why, ErrorStack& errors);
    void Drop();
    // Waits for the socket until `until`; false when the time ran out, polling failed or
    // the wake event came.
    bool WaitFor(short events, Deadline::Clock::time_point until, const JobRun& run) const;
    // libpq's words for the connection's failure, read as PgConnectFailure reads them.
    PgConnectFailure ConnectionFailure() const;
    std::string ConnectionMessage() const;

    const PgLibrary& pq_;
    std::unique_ptr<PgSettings> settings_;
    const std::shared_ptr<LoginBackoff> login_;
    // Shared, since a database closed while a call of its is under way ends on a thread of
    // its own, which may outlive the engine.
    const std::shared_ptr<Notices> notices_;
    // The password file libpq read for the connection, if any.
    std::string password_file_;
    // Its PgPasswordFile::version.
    std::string password_file_version_;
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
