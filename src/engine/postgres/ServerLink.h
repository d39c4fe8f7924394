#pragma once

#include "Engine.h"
#include "postgres/PgHandles.h"
#include "postgres/ServerSettings.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ErrorStack;

// The connection of one server database. Everything runs on the caller's thread, so
// nothing here may wait on the network for long: a statement's answer is awaited at most
// the count timeout and a short grace, and a connection that is lost is made again in
// the background with libpq's non-blocking connect, moved on by later statements
// without waiting. Until it is back, statements fail at once with ServerLost.
class ServerLink {
public:
    ServerLink(std::unique_ptr<ServerSettings> settings, ErrorStack& errors);

    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Connects, waiting up to the connect timeout: only at the database's open. Ok, or
    // ServerConnectFailed with the server's or libpq's message on the error stack.
    Result Connect();

    // Runs one SELECT with text parameters, passed apart from the statement. Ok with the
    // rows in `result`; ServerTimeout when the server cancelled it for taking too long;
    // ServerRejected with the server's message, and `result` then holds the error, for
    // its SQLSTATE; ServerLost when there is no connection or it broke (a new one is then
    // on its way).
    Result Run(const char* sql, std::initializer_list<const char*> parameters, PgResult* result);

    // A statement that is prepared once on each connection and then only run, which
    // spares the server parsing and planning it again on every count.
    struct Statement {
        std::string_view name;
        std::string_view sql;
    };
    // As Run, for a prepared statement.
    Result RunPrepared(const Statement& statement, std::initializer_list<const char*> parameters,
                       PgResult* result);

    const ServerSettings& Settings() const { return *settings_; }

private:
    enum class State { Connected, Connecting, Down };

    // Awaits the answer to what was just sent (`sent` is libpq's result of sending).
    Result Await(int sent, PgResult* result);
    // Moves a reconnection on as far as it goes without waiting. Ok when connected.
    Result Advance();
    void StartConnecting();
    // Drops the connection, starts a new one and returns ServerLost with `message`.
    Result Lose(std::string_view message);
    // Waits for the socket until `deadline`; false when the time ran out or polling failed.
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;
    Result RaiseMessage(Result code, std::string_view message);

    std::unique_ptr<ServerSettings> settings_;
    ErrorStack& errors_;
    PgConnection connection_;
    std::vector<std::string> prepared_; // the names prepared on this connection
    State state_ = State::Down;
    PostgresPollingStatusType polling_ = PGRES_POLLING_WRITING;
    std::chrono::steady_clock::time_point attempt_started_;
};

} // namespace engine
