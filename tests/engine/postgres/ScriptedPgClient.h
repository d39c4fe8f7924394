#pragma once

#include "base/UniqueFd.h"
#include "postgres/PgLibrary.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pgtest {

using Cell = std::optional<std::string>;

// What the scripted server answers to one statement: rows of text cells, or a refusal.
struct ScriptedAnswer {
    ExecStatusType status = PGRES_TUPLES_OK;
    int columns = 0;
    std::vector<std::vector<Cell>> rows;
    std::string sqlstate; // for a refusal
    std::string message;  // for a refusal
    // The connection is gone with this answer: libpq's own error, without SQLSTATE, and
    // the connection's status bad from then on.
    bool closes = false;
};

// What the scripted server says to a connection it will not take: a SQLSTATE (shown
// only with verbose errors, as libpq shows it) and a message.
struct ScriptedRefusal {
    std::string sqlstate;
    std::string message;
};

// A libpq whose functions answer every statement from a script instead of a server, and
// behave as libpq does towards its caller in pipeline mode (single-row mode splits the
// rows into results of one row each, a refusal comes as a result of its own and aborts
// the rest of the pipeline, each statement's results end with a null, a sync with a
// result of its own), so that answers of every wrong shape reach the driver exactly as a
// broken or hostile server's would. The connection is always made at once. A statement
// takes as long as `delay` says, and like a server it is cancelled (57014) once the
// statement_timeout that its transaction set has passed; the connection's socket becomes
// readable when the answer is ready.
//
// libpq's functions take no argument of the caller's own, so the library reaches the one
// scripted client that the process has at a time; a connection knows its client.
class ScriptedPgClient final {
public:
    ScriptedPgClient();
    ~ScriptedPgClient();
    ScriptedPgClient(const ScriptedPgClient&) = delete;
    ScriptedPgClient& operator=(const ScriptedPgClient&) = delete;

    // The functions, for the driver.
    const engine::PgLibrary& Library() const;

    // A frozen server takes statements and never answers them.
    std::atomic<bool> frozen{false};
    // While set, every connection started is refused so.
    std::optional<ScriptedRefusal> refusal;
    // Answers a statement by its text.
    std::function<ScriptedAnswer(const std::string& sql)> answer;
    // How long a statement takes on the server; none when unset.
    std::function<std::chrono::milliseconds(const std::string& sql)> delay;
    // Whether it is a libpq of version 16 or later, which knows require_auth.
    bool knows_require_auth = false;
    // What was asked: each statement's text, and "keyword=value" for each parameter of
    // each connection started (the password's value left out).
    std::vector<std::string> statements;
    std::vector<std::vector<std::string>> connections;

    // The connections and results handed out and not yet given back.
    int Open() const { return open_; }

    // For the library's functions.
    static ScriptedPgClient& Current();
    int& Handed() { return open_; }
    int Ready() const { return ready_.Get(); }
    int Silent() const { return silent_.Get(); }

private:
    base::UniqueFd ready_;
    base::UniqueFd silent_;
    int open_ = 0;
};

} // namespace pgtest
