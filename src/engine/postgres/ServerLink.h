#pragma once

#include "Engine.h"
#include "postgres/PgClient.h"
#include "postgres/PgHandles.h"
#include "postgres/ServerSettings.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class ServerRows;

// The connection of one server database, through the libpq it is given. Everything runs
// on the caller's thread, so nothing here may wait on the network for long: a
// statement's answer is awaited at most the count timeout and a short grace, and a
// connection that is lost is made again in the background with libpq's non-blocking
// connect, moved on by later statements without waiting. Until it is back, statements
// fail at once with ServerLost. The server's notices are taken and dropped: libpq would
// otherwise print each of them, unbounded and uncleaned, on standard error.
class ServerLink {
public:
    ServerLink(const PgClient& client, std::unique_ptr<ServerSettings> settings, ErrorStack& errors);

    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Connects, waiting up to the connect timeout from the last step the handshake made:
    // only at the database's open. Ok, or ServerConnectFailed with the server's or
    // libpq's message on the error stack.
    Result Connect();

    // Runs one SELECT with text parameters, passed apart from the statement, as an
    // unnamed statement. Reads at most `max_rows` rows of its answer into `rows`: an
    // answer with more, with rows of another shape, a cell past ServerRows::MaxCell or
    // anything but rows fails with ServerAnswerInvalid, and the connection, which may
    // still be sending, is made anew. Ok; ServerTimeout when the server cancelled it for
    // taking too long; ServerRejected with the server's message, and `rows` then holds
    // its SQLSTATE; ServerLost when there is no connection or it broke (a new one is then
    // on its way).
    Result Run(const char* sql, std::initializer_list<const char*> parameters, int max_rows,
               ServerRows* rows);

    const ServerSettings& Settings() const { return *settings_; }

private:
    enum class State { Connected, Connecting, Down };

    // Reads the answer to what was just sent.
    Result Collect(int max_rows, ServerRows* rows);
    // Sends what libpq still holds and waits until the answer is complete, or `deadline`.
    Result AwaitAnswer(std::chrono::steady_clock::time_point deadline);
    // Moves a reconnection on as far as it goes without waiting. Ok when connected.
    Result Advance();
    void StartConnecting();
    // Drops the connection, starts a new one and returns ServerLost with `message`.
    Result Lose(std::string_view message);
    // Drops the connection after an answer that cannot be read on, and says why.
    Result Refuse(std::string_view why);
    // Waits for the socket until `deadline`; false when the time ran out or polling failed.
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;
    std::string ConnectionMessage() const;

    const PgClient& client_;
    std::unique_ptr<ServerSettings> settings_;
    ErrorStack& errors_;
    PgConnection connection_;
    State state_ = State::Down;
    PostgresPollingStatusType polling_ = PGRES_POLLING_WRITING;
    std::chrono::steady_clock::time_point attempt_started_;
};

} // namespace engine
