#include "postgres/ServerLink.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "postgres/ClientLibrary.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string>
#include <vector>

namespace engine {

namespace {

// How much longer than the server's own statement timeout an answer is awaited before
// the connection counts as lost: enough for the cancellation to come back.
constexpr std::chrono::milliseconds AnswerGrace{250};

bool StartsWith(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

ServerLink::ServerLink(std::unique_ptr<ServerSettings> settings, ErrorStack& errors)
    : settings_(std::move(settings)), errors_(errors) {}

Result ServerLink::RaiseMessage(Result code, std::string_view message) {
    // libpq's messages run over several lines; each becomes an entry of its own.
    bool first = true;
    while (!message.empty()) {
        const auto end = message.find('\n');
        const std::string_view line = TextCase::Trim(message.substr(0, end));
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        if (!line.empty()) {
            first ? errors_.Raise(code, 0, line) : errors_.Add(code, 0, line);
            first = false;
        }
    }
    return first ? errors_.Raise(code, 0, {}) : code;
}

Result ServerLink::Connect() {
    prepared_.clear();
    const ServerSettings::Arrays parameters = settings_->Parameters();
    connection_.reset(Libpq().connectdb_params(parameters.keywords.data(), parameters.values.data(), 0));
    if (!connection_) {
        state_ = State::Down;
        return errors_.Raise(code::OutOfMemory, 0, "no memory for a server connection");
    }
    if (Libpq().status(connection_.get()) != CONNECTION_OK) {
        const Result failed =
            RaiseMessage(code::ServerConnectFailed, Libpq().error_message(connection_.get()));
        connection_.reset();
        state_ = State::Down;
        return failed;
    }
    if (const char* address = Libpq().host_addr(connection_.get())) {
        settings_->PinAddress(address);
    }
    Libpq().set_nonblocking(connection_.get(), 1);
    state_ = State::Connected;
    return code::Ok;
}

void ServerLink::StartConnecting() {
    prepared_.clear();
    const ServerSettings::Arrays parameters = settings_->Parameters();
    connection_.reset(Libpq().connect_start_params(parameters.keywords.data(), parameters.values.data(), 0));
    attempt_started_ = std::chrono::steady_clock::now();
    polling_ = PGRES_POLLING_WRITING;
    state_ =
        connection_ && Libpq().status(connection_.get()) != CONNECTION_BAD ? State::Connecting : State::Down;
}

Result ServerLink::Advance() {
    if (state_ == State::Down) {
        StartConnecting();
    }
    while (state_ == State::Connecting) {
        if (std::chrono::steady_clock::now() - attempt_started_ > settings_->ConnectTimeout()) {
            state_ = State::Down;
            break;
        }
        if (polling_ == PGRES_POLLING_OK) {
            Libpq().set_nonblocking(connection_.get(), 1);
            state_ = State::Connected;
            break;
        }
        if (polling_ == PGRES_POLLING_FAILED) {
            state_ = State::Down;
            break;
        }
        const short events = polling_ == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!WaitFor(events, std::chrono::steady_clock::now())) {
            break;
        }
        polling_ = Libpq().connect_poll(connection_.get());
    }
    if (state_ == State::Connected) {
        return code::Ok;
    }
    if (state_ == State::Down) {
        // The next statement tries again from the start.
        const std::string message = connection_ ? Libpq().error_message(connection_.get()) : std::string();
        connection_.reset();
        RaiseMessage(code::ServerLost, message);
        return errors_.Add(code::ServerLost, 0, "no connection to the server; trying again");
    }
    return errors_.Raise(code::ServerLost, 0, "connecting to the server again");
}

Result ServerLink::Lose(std::string_view message) {
    const std::string text(message);
    connection_.reset();
    StartConnecting();
    RaiseMessage(code::ServerLost, text);
    return errors_.Add(code::ServerLost, 0, "connecting to the server again");
}

bool ServerLink::WaitFor(short events, std::chrono::steady_clock::time_point deadline) const {
    pollfd socket{Libpq().socket(connection_.get()), events, 0};
    if (socket.fd < 0) {
        return false;
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&socket, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

Result ServerLink::Run(const char* sql, std::initializer_list<const char*> parameters, PgResult* result) {
    if (const Result ready = Advance(); ready != code::Ok) {
        return ready;
    }
    const std::vector<const char*> values(parameters);
    const int sent = Libpq().send_query_params(connection_.get(), sql, static_cast<int>(values.size()),
                                               nullptr, values.data(), nullptr, nullptr, 0);
    return Await(sent, result);
}

Result ServerLink::RunPrepared(const Statement& statement, std::initializer_list<const char*> parameters,
                               PgResult* result) {
    if (const Result ready = Advance(); ready != code::Ok) {
        return ready;
    }
    const std::vector<const char*> values(parameters);
    const std::string name(statement.name);
    if (std::find(prepared_.begin(), prepared_.end(), name) == prepared_.end()) {
        const std::string sql(statement.sql);
        const int sent = Libpq().send_prepare(connection_.get(), name.c_str(), sql.c_str(),
                                              static_cast<int>(values.size()), nullptr);
        PgResult prepared;
        if (const Result outcome = Await(sent, &prepared); outcome != code::Ok) {
            *result = std::move(prepared);
            return outcome;
        }
        prepared_.push_back(name);
    }
    const int sent = Libpq().send_query_prepared(
        connection_.get(), name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    return Await(sent, result);
}

Result ServerLink::Await(int sent, PgResult* result) {
    PGconn* connection = connection_.get();
    if (sent == 0) {
        return Lose(Libpq().error_message(connection));
    }
    const auto deadline = std::chrono::steady_clock::now() + settings_->CountTimeout() + AnswerGrace;
    for (int flushed = Libpq().flush(connection); flushed != 0; flushed = Libpq().flush(connection)) {
        if (flushed < 0 || !WaitFor(POLLOUT | POLLIN, deadline) || Libpq().consume_input(connection) == 0) {
            return Lose(flushed < 0 ? Libpq().error_message(connection) : "the server takes no more input");
        }
    }
    PgResult first;
    for (;;) {
        while (Libpq().is_busy(connection) != 0) {
            if (!WaitFor(POLLIN, deadline)) {
                return Lose("the server did not answer in time");
            }
            if (Libpq().consume_input(connection) == 0) {
                return Lose(Libpq().error_message(connection));
            }
        }
        PgResult next(Libpq().get_result(connection));
        if (!next) {
            break;
        }
        if (!first) {
            first = std::move(next);
        }
    }
    if (!first || Libpq().status(connection) == CONNECTION_BAD) {
        return Lose(Libpq().error_message(connection));
    }
    const ExecStatusType status = Libpq().result_status(first.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        *result = std::move(first);
        return code::Ok;
    }
    const char* state = Libpq().result_error_field(first.get(), PG_DIAG_SQLSTATE);
    const char* primary = Libpq().result_error_field(first.get(), PG_DIAG_MESSAGE_PRIMARY);
    const std::string_view message = primary != nullptr ? primary : Libpq().result_error_message(first.get());
    // 57014 is a cancelled statement, here by the statement timeout; class 08 and the
    // 57P codes mean the connection or the server went away.
    if (StartsWith(state, "57014")) {
        return RaiseMessage(code::ServerTimeout, message);
    }
    if (StartsWith(state, "08") || StartsWith(state, "57P")) {
        return Lose(message);
    }
    *result = std::move(first);
    return RaiseMessage(code::ServerRejected, message);
}

} // namespace engine
