#include "postgres/PgLink.h"

#include "ErrorStack.h"
#include "Notices.h"
#include "postgres/PgPasswordFile.h"
#include "postgres/PgRows.h"
#include "server/LoginBackoff.h"
#include "server/ServerMessage.h"
#include "work/DatabaseJob.h"
#include "work/WakeEvent.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <poll.h>
#include <string>

namespace engine {

namespace {

using Clock = Deadline::Clock;

// How much longer than the server's own statement timeout an answer is awaited before
// the connection counts as lost: enough for the cancellation to come back, and less than
// a caller waits past its job's deadline (DatabaseWorker::Grace), so that the caller
// hears of it.
constexpr std::chrono::milliseconds AnswerGrace{250};

bool StartsWith(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// The settings of every statement's transaction: read-only, bounded by the count
// timeout ($1, in milliseconds), and without JIT, whose compiling would cost more than a
// count saves. Local to the transaction, so that they hold behind a pooler too.
constexpr const char* SettingsSql =
    "SELECT pg_catalog.set_config('default_transaction_read_only', 'on', true),"
    " pg_catalog.set_config('transaction_read_only', 'on', true),"
    " pg_catalog.set_config('statement_timeout', $1, true), pg_catalog.set_config('jit', 'off', true)";

// Takes a notice of the server and drops it.
void DropNotice(void* /*argument*/, const PGresult* /*notice*/) {}

// A refused statement's words: its message, then its detail and hint, one a line.
std::string RefusalText(const PgLibrary& pq, const PGresult* result) {
    const char* primary = pq.result_error_field(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string text = primary != nullptr ? primary : pq.result_error_message(result);
    for (const int field : {PG_DIAG_MESSAGE_DETAIL, PG_DIAG_MESSAGE_HINT}) {
        if (const char* more = pq.result_error_field(result, field); primary != nullptr && more != nullptr) {
            text += '\n';
            text += more;
        }
    }
    return text;
}

} // namespace

PgLink::PgLink(const PgLibrary& pq, std::unique_ptr<PgSettings> settings, std::shared_ptr<LoginBackoff> login,
               std::shared_ptr<Notices> notices)
    : pq_(pq), settings_(std::move(settings)), login_(std::move(login)), notices_(std::move(notices)),
      connection_(nullptr, {&pq}) {}

void PgLink::Drop() {
    connected_ = false;
    connection_.reset();
}

PgConnectFailure PgLink::ConnectionFailure() const {
    const char* message = connection_ ? pq_.error_message(connection_.get()) : nullptr;
    return PgConnectFailure::Read(message != nullptr ? message : "", password_file_);
}

std::string PgLink::ConnectionMessage() const {
    return ConnectionFailure().text;
}

const char* PgLink::PasswordFile() {
    password_file_.clear();
    password_file_version_.clear();
    // With a password of its own, or a service file that may name another password file,
    // libpq's choice is left to libpq.
    const char* service = std::getenv("PGSERVICE");
    if (!settings_->LoginPassword().empty() || (service != nullptr && service[0] != '\0')) {
        return nullptr;
    }
    PgPasswordFile file = PgPasswordFile::OfProcess();
    password_file_ = std::move(file.path);
    password_file_version_ = std::move(file.version);
    if (file.use != PgPasswordFile::Use::Ignored) {
        return nullptr;
    }
    if (notices_ != nullptr) {
        notices_->Say("libpq's password file (PGPASSFILE, or ~/.pgpass) is not used: " + file.why);
    }
    return PgPasswordFile::None;
}

std::string_view PgLink::LoginKey() const {
    const std::string_view password = settings_->LoginPassword();
    return password.empty() ? std::string_view(password_file_version_) : password;
}

Result PgLink::Connect(const JobRun& run) {
    return Handshake(code::ServerConnectFailed, run);
}

Result PgLink::Handshake(Result failure, const JobRun& run) {
    if (connection_) {
        return code::Ok;
    }
    const char* password_file = PasswordFile();
    if (!login_->MayTry(LoginKey(), Clock::now(), run.errors)) {
        return code::LoginRefused;
    }
    const PgSettings::Arrays parameters = settings_->Parameters(password_file);
    // Values are never taken as connection strings of their own (expand_dbname 0), so that
    // an alias's DATABASE NAME cannot add parameters.
    connection_.reset(pq_.connect_start_params(parameters.keywords.data(), parameters.values.data(), 0));
    if (connection_) {
        pq_.set_notice_receiver(connection_.get(), &DropNotice, nullptr);
        // So that a server's refusal names its SQLSTATE (PgConnectFailure).
        pq_.set_error_verbosity(connection_.get(), PQERRORS_VERBOSE);
    }
    // Every round trip of the handshake (TLS and SCRAM take several) within the deadline.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    bool stalled = false;
    if (!connection_ || pq_.status(connection_.get()) == CONNECTION_BAD) {
        polling = PGRES_POLLING_FAILED;
    }
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const short events = polling == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!WaitFor(events, run.deadline.At(), run)) {
            stalled = true;
            break;
        }
        polling = pq_.connect_poll(connection_.get());
    }
    if (polling == PGRES_POLLING_OK && pq_.set_nonblocking(connection_.get(), 1) == 0 &&
        pq_.enter_pipeline_mode(connection_.get()) == 1) {
        pq_.set_error_verbosity(connection_.get(), PQERRORS_DEFAULT);
        if (const char* address = pq_.host_addr(connection_.get())) {
            settings_->PinAddress(address);
        }
        const char* encoding = pq_.parameter_status(connection_.get(), "server_encoding");
        utf8_ = encoding != nullptr && std::string_view(encoding) == "UTF8";
        login_->Accepted();
        connected_ = true;
        return code::Ok;
    }
    PgConnectFailure said = run.wake.Signalled() ? PgConnectFailure{"the database is being closed", {}}
                            : stalled            ? PgConnectFailure{"timeout expired", {}}
                                                 : ConnectionFailure();
    if (said.text.empty()) {
        said.text = "no connection could be made";
    }
    Drop();
    if (LoginBackoff::IsRefusal(said.state)) {
        return login_->Refused(LoginKey(), said.text, Clock::now(), run.errors);
    }
    return ServerMessage::Raise(run.errors, failure, said.text);
}

Result PgLink::Lose(std::string_view message, ErrorStack& errors) {
    const std::string text(message);
    Drop();
    ServerMessage::Raise(errors, code::ServerLost, text);
    return errors.Add(code::ServerLost, 0, "the next count connects again");
}

Result PgLink::Refuse(std::string_view why, ErrorStack& errors) {
    Drop();
    errors.Raise(code::ServerAnswerInvalid, 0, "the server's answer cannot be read");
    return errors.Add(code::ServerAnswerInvalid, 0, why, ErrorStack::Keep::Start);
}

bool PgLink::WaitFor(short events, Clock::time_point until, const JobRun& run) const {
    pollfd fds[2] = {{pq_.socket(connection_.get()), events, 0}, {run.wake.Fd(), POLLIN, 0}};
    if (fds[0].fd < 0) {
        return false;
    }
    for (;;) {
        if (run.wake.Signalled()) {
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        const int ready =
            ::poll(fds, fds[1].fd >= 0 ? 2 : 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 && fds[0].revents != 0 && !run.wake.Signalled();
    }
}

Result PgLink::Run(const char* sql, std::initializer_list<const char*> parameters, int max_rows, PgRows* rows,
                   const JobRun& run) {
    rows->Clear();
    if (const Result ready = Handshake(code::ServerLost, run); ready != code::Ok) {
        return ready == code::ServerLost
                   ? run.errors.Add(code::ServerLost, 0, "the next count connects again")
                   : ready;
    }
    // The server ends the statement at the deadline; after a millisecond at least, since
    // zero would mean no bound at all.
    const auto left = std::max<std::chrono::milliseconds::rep>(
        std::chrono::duration_cast<std::chrono::milliseconds>(run.deadline.Left()).count(), 1);
    *std::to_chars(timeout_text_.data(), timeout_text_.data() + timeout_text_.size() - 1, left).ptr = '\0';
    const char* const setting_values[] = {timeout_text_.data()};
    PGconn* connection = connection_.get();
    // Parameters go as text, their types left to the server, and the answer comes as text.
    if (pq_.send_query_params(connection, SettingsSql, 1, nullptr, setting_values, nullptr, nullptr, 0) ==
            0 ||
        pq_.send_query_params(connection, sql, static_cast<int>(parameters.size()), nullptr,
                              std::data(parameters), nullptr, nullptr, 0) == 0 ||
        pq_.pipeline_sync(connection) == 0) {
        return Lose(ConnectionMessage(), run.errors);
    }
    return Collect(max_rows, rows, run);
}

Result PgLink::AwaitAnswer(Clock::time_point until, const JobRun& run) {
    PGconn* connection = connection_.get();
    for (int flushed = pq_.flush(connection); flushed != 0; flushed = pq_.flush(connection)) {
        if (flushed < 0 || !WaitFor(POLLOUT | POLLIN, until, run) || pq_.consume_input(connection) == 0) {
            return Lose(flushed < 0 ? ConnectionMessage() : "the server takes no more input", run.errors);
        }
    }
    while (pq_.is_busy(connection) != 0) {
        if (!WaitFor(POLLIN, until, run)) {
            return Lose(run.wake.Signalled() ? "the database is being closed"
                                             : "the server did not answer in time",
                        run.errors);
        }
        if (pq_.consume_input(connection) == 0) {
            return Lose(ConnectionMessage(), run.errors);
        }
    }
    return code::Ok;
}

Result PgLink::CollectOne(int max_rows, PgRows* rows, PgResult* refusal, Clock::time_point until,
                          const JobRun& run) {
    // One result a row, so that an answer of more rows than asked for is stopped at the
    // first one too many instead of being held whole.
    pq_.set_single_row_mode(connection_.get());
    bool ended = false;
    for (;;) {
        if (const Result waited = AwaitAnswer(until, run); waited != code::Ok) {
            return waited;
        }
        PgResult result(pq_.get_result(connection_.get()), {&pq_});
        if (!result) {
            return code::Ok;
        }
        const ExecStatusType status = pq_.result_status(result.get());
        if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) {
            if (!*refusal) {
                *refusal = std::move(result);
            }
            continue;
        }
        if (status == PGRES_PIPELINE_ABORTED) {
            continue;
        }
        if ((status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) || ended) {
            return Refuse(ended ? "the server sent more than one answer to one statement"
                                : "the server sent something other than rows",
                          run.errors);
        }
        if (!rows->Shape(pq_.nfields(result.get()))) {
            return Refuse("the server sent rows of different widths", run.errors);
        }
        const int count = pq_.ntuples(result.get());
        for (int row = 0; row < count; ++row) {
            if (rows->Rows() >= max_rows) {
                return Refuse("the server sent more than " + std::to_string(max_rows) +
                                  (max_rows == 1 ? " row" : " rows"),
                              run.errors);
            }
            if (!rows->Append(pq_, result.get(), row)) {
                return Refuse("the server sent a value longer than " + std::to_string(PgRows::MaxCell) +
                                  " bytes",
                              run.errors);
            }
        }
        ended = status == PGRES_TUPLES_OK;
    }
}

Result PgLink::Collect(int max_rows, PgRows* rows, const JobRun& run) {
    const Clock::time_point until = run.deadline.At() + AnswerGrace;
    PgResult refusal(nullptr, {&pq_});
    settings_answer_.Clear();
    if (const Result read = CollectOne(1, &settings_answer_, &refusal, until, run); read != code::Ok) {
        return read;
    }
    if (const Result read = CollectOne(max_rows, rows, &refusal, until, run); read != code::Ok) {
        return read;
    }
    if (const Result waited = AwaitAnswer(until, run); waited != code::Ok) {
        return waited;
    }
    const PgResult sync(pq_.get_result(connection_.get()), {&pq_});
    if (!sync || pq_.result_status(sync.get()) != PGRES_PIPELINE_SYNC) {
        return pq_.status(connection_.get()) == CONNECTION_BAD
                   ? Lose(ConnectionMessage(), run.errors)
                   : Refuse("the server's answer went on past the end of the statement", run.errors);
    }
    if (refusal) {
        rows->Clear();
        const char* state = pq_.result_error_field(refusal.get(), PG_DIAG_SQLSTATE);
        rows->SetState(state != nullptr ? state : "");
        const std::string message = RefusalText(pq_, refusal.get());
        // A server's error always names its SQLSTATE; one without is libpq's own: the
        // connection closed under it ("server closed the connection unexpectedly"), or an
        // answer it could not read (a row of another width than described).
        if (state == nullptr || *state == '\0') {
            return pq_.status(connection_.get()) == CONNECTION_BAD ? Lose(message, run.errors)
                                                                   : Refuse(message, run.errors);
        }
        // 57014 is a cancelled statement, here by the statement timeout; class 08 and the
        // 57P codes mean the connection or the server went away.
        if (StartsWith(state, "57014")) {
            return ServerMessage::Raise(run.errors, code::ServerTimeout, message);
        }
        if (StartsWith(state, "08") || StartsWith(state, "57P")) {
            return Lose(message, run.errors);
        }
        return ServerMessage::Raise(run.errors, code::ServerRejected, message);
    }
    if (rows->Columns() < 0) {
        return Refuse("the server ended its answer without any rows", run.errors);
    }
    return code::Ok;
}

} // namespace engine
