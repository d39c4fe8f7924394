/*
 * Stands in for libpq inside the test process: every function the driver calls through its table
 * works on plain structs in memory, and no network is touched. Sending a statement asks the
 * client's script at once and queues the answer, a sync starts the clock for what was queued, and
 * the result calls then hand the answers out in libpq's pipeline order. Connections and results
 * are heap objects passed off as libpq's opaque types; they share the client's count of open
 * handles, which must return to zero. A client must exist before a connection is started and must
 * outlive its connections and results.
 */
#include "ScriptedPgClient.h"

#include <cstring>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

namespace pgtest {

namespace {

using Clock = std::chrono::steady_clock;

// Set by the constructor and cleared by the destructor. Only calls without a connection argument
// need it; the others reach their client through the owner pointer.
ScriptedPgClient* current = nullptr;

// Holds its own answer, so a result stays readable after its connection is finished. The owner is
// kept only so that Clear can count the result as given back.
struct FakeResult {
    ScriptedPgClient* owner;
    ScriptedAnswer answer;
};

// A connection in pipeline mode: the statements sent and not yet read, the results of
// the one being read, the syncs asked for, and when the answers are ready.
struct FakeConnection {
    explicit FakeConnection(ScriptedPgClient* client) : owner(client) {}

    ScriptedPgClient* owner;
    std::deque<ScriptedAnswer> queries;
    std::deque<ScriptedAnswer> results;
    bool reading = false;
    bool single_row = false;
    bool aborted = false;
    int syncs = 0;
    // The statement_timeout of the transaction the statements run in, in milliseconds.
    long timeout = 0;
    // Sums the delays of the statements sent since the last sync, because the answers of one
    // pipeline become ready together.
    Clock::duration taking{};
    // Starts at the clock's epoch, so a connection that has not synced yet does not count as busy.
    Clock::time_point ready{};
    base::UniqueFd timer{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)};
    PQnoticeReceiver receiver = nullptr;
    PGVerbosity verbosity = PQERRORS_DEFAULT;
    // Refused at its start, or closed by an answer; then libpq's words for it.
    std::optional<ScriptedRefusal> refusal;
    bool bad = false;
    std::string error;
};

// The casts only undo those in ConnectStartParams and Hand, so a pointer from the real libpq must
// never get here.
FakeConnection* Of(PGconn* connection) {
    return reinterpret_cast<FakeConnection*>(connection);
}
const FakeConnection* Of(const PGconn* connection) {
    return reinterpret_cast<const FakeConnection*>(connection);
}
const FakeResult* Of(const PGresult* result) {
    return reinterpret_cast<const FakeResult*>(result);
}

// Bounds are checked against the row's own cells and not the answer's column count, so a script
// may let the two disagree: with 3 columns declared and a row of one cell, column 2 reads as null.
// The signs are tested first because a negative index would turn into a huge one in the cast.
const Cell& CellOf(const PGresult* result, int row, int column) {
    // Static because the function returns a reference, which has to outlive the call.
    static const Cell Missing;
    const ScriptedAnswer& answer = Of(result)->answer;
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= answer.rows.size() ||
        static_cast<std::size_t>(column) >= answer.rows[static_cast<std::size_t>(row)].size()) {
        return Missing;
    }
    return answer.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Each result goes out through here, so that the count raised here matches the one that Clear
// lowers.
PGresult* Hand(FakeConnection* fake, ScriptedAnswer answer) {
    ++fake->owner->Handed();
    return reinterpret_cast<PGresult*>(new FakeResult{fake->owner, std::move(answer)});
}

PGconn* ConnectStartParams(const char* const* keywords, const char* const* values, int /*expand*/) {
    ScriptedPgClient& client = ScriptedPgClient::Current();
    std::vector<std::string> names;
    for (std::size_t i = 0; keywords[i] != nullptr; ++i) {
        // The password's value stays out of the record.
        names.push_back(std::string(keywords[i]) + "=" +
                        (std::string_view(keywords[i]) == "password" ? "..." : values[i]));
    }
    client.connections.push_back(std::move(names));
    ++client.Handed();
    auto* fake = new FakeConnection(&client);
    // Copied at the start, so a refusal the test sets or clears later applies only to later
    // connections.
    fake->refusal = client.refusal;
    return reinterpret_cast<PGconn*>(fake);
}

// A refused connection fails at its first poll with libpq's words, which name the
// SQLSTATE and the server's source location only with verbose errors.
PostgresPollingStatusType ConnectPoll(PGconn* connection) {
    FakeConnection* fake = Of(connection);
    if (!fake->refusal) {
        return PGRES_POLLING_OK;
    }
    // Read at poll time: the caller must have raised the verbosity before polling to see the
    // SQLSTATE in the message.
    const bool verbose = fake->verbosity == PQERRORS_VERBOSE;
    fake->bad = true;
    fake->error = "connection to server on socket \"/run/scripted/.s.PGSQL.5432\" failed: FATAL:  " +
                  (verbose ? fake->refusal->sqlstate + ": " : std::string()) + fake->refusal->message + "\n" +
                  (verbose ? "LOCATION:  auth_failed, auth.c:334\n" : "");
    return PGRES_POLLING_FAILED;
}

ConnStatusType Status(const PGconn* connection) {
    return Of(connection)->bad ? CONNECTION_BAD : CONNECTION_OK;
}

// Points into the connection's own string, so the text holds only until the error changes or the
// connection is finished.
char* ErrorMessage(const PGconn* connection) {
    return const_cast<char*>(Of(connection)->error.c_str());
}

// Ready for reading and writing, but while a statement takes its time: then readable when
// its answer is.
int Socket(const PGconn* connection) {
    const FakeConnection* fake = Of(connection);
    if (fake->owner->frozen) {
        return fake->owner->Silent();
    }
    // The timer's descriptor turns readable when the wait ends but is never writable. Once the
    // moment has passed, the client's always readable descriptor takes over, so the answer here
    // can change between two calls.
    return Clock::now() < fake->ready ? fake->timer.Get() : fake->owner->Ready();
}

char* HostAddr(const PGconn* /*connection*/) {
    static char address[] = "192.0.2.1";
    return address;
}

void Finish(PGconn* connection) {
    FakeConnection* fake = Of(connection);
    // Counted before the delete, since the owner is reached through the connection. Answers still
    // queued go with it, and its timer is closed.
    --fake->owner->Handed();
    delete fake;
}

PGVerbosity SetErrorVerbosity(PGconn* connection, PGVerbosity verbosity) {
    return std::exchange(Of(connection)->verbosity, verbosity);
}

PQnoticeReceiver SetNoticeReceiver(PGconn* connection, PQnoticeReceiver receiver, void* /*arg*/) {
    return std::exchange(Of(connection)->receiver, receiver);
}

PQconninfoOption* Conndefaults() {
    static const char* const Known[] = {"host",
                                        "hostaddr",
                                        "port",
                                        "dbname",
                                        "user",
                                        "password",
                                        "sslmode",
                                        "channel_binding",
                                        "connect_timeout",
                                        "fallback_application_name",
                                        "client_encoding"};
    const bool newer = ScriptedPgClient::Current().knows_require_auth;
    const std::size_t count = std::size(Known) + (newer ? 1 : 0);
    // One entry more than the keywords, and zeroed by the parentheses: the null keyword at the end
    // is where a caller stops. That makes 12 entries, or 13 with require_auth.
    auto* options = new PQconninfoOption[count + 1]();
    for (std::size_t i = 0; i < std::size(Known); ++i) {
        options[i].keyword = const_cast<char*>(Known[i]);
    }
    if (newer) {
        options[std::size(Known)].keyword = const_cast<char*>("require_auth");
    }
    return options;
}

void ConninfoFree(PQconninfoOption* options) {
    delete[] options;
}

const char* ParameterStatus(const PGconn* /*connection*/, const char* name) {
    return std::string_view(name) == "server_encoding" ? "UTF8" : nullptr;
}

// Success is 0 here but 1 for EnterPipelineMode, as in libpq.
int SetNonblocking(PGconn* /*connection*/, int /*on*/) {
    return 0;
}

int EnterPipelineMode(PGconn* /*connection*/) {
    return 1;
}

int SendQueryParams(PGconn* connection, const char* command, int count, const Oid* /*types*/,
                    const char* const* values, const int* /*lengths*/, const int* /*formats*/,
                    int /*format*/) {
    FakeConnection* fake = Of(connection);
    ScriptedPgClient& client = *fake->owner;
    const std::string sql(command);
    client.statements.push_back(sql);
    // Recognised by the quoted name in the text, with the milliseconds as the first parameter,
    // which must be a number or std::stol throws. This statement takes no time itself, and its
    // value stays until another one replaces it.
    if (sql.find("'statement_timeout'") != std::string::npos && count > 0) {
        fake->timeout = std::stol(values[0]);
    } else if (client.delay) {
        fake->taking += client.delay(sql);
    }
    // Asked when the statement is sent, not when its result is read: a script changed in between
    // affects only later statements.
    ScriptedAnswer answer = client.answer ? client.answer(sql) : ScriptedAnswer{};
    if (answer.closes) {
        // The status turns bad on sending already, while the answer itself still waits in the
        // queue to be read.
        fake->bad = true;
        fake->error = answer.message;
    }
    const auto allowed = std::chrono::milliseconds(fake->timeout);
    // Measured against the sum for the pipeline so far. With a timeout of 100 and two statements
    // of 60 each, the second brings the sum to 120, so it is cut to 100 and its answer becomes the
    // cancellation. A timeout of 0 means no limit.
    if (fake->timeout > 0 && fake->taking > allowed) {
        fake->taking = allowed;
        answer = {PGRES_FATAL_ERROR, 0, {}, "57014", "canceling statement due to statement timeout"};
    }
    fake->queries.push_back(std::move(answer));
    return 1;
}

int PipelineSync(PGconn* connection) {
    FakeConnection* fake = Of(connection);
    ++fake->syncs;
    // The pipeline's answers are ready once its statements have taken their time.
    fake->ready = Clock::now() + fake->taking;
    // At least one nanosecond, because a zero time would disarm the timer and its descriptor would
    // never become readable.
    const auto wait = std::max(fake->taking, Clock::duration(std::chrono::nanoseconds(1)));
    itimerspec when{};
    when.it_value.tv_sec =
        static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    // The remainder below a second: a wait of 1500 ms gives 1 second and 500000000 nanoseconds.
    when.it_value.tv_nsec = static_cast<long>((wait % std::chrono::seconds(1)).count());
    ::timerfd_settime(fake->timer.Get(), 0, &when, nullptr);
    // Cleared so that the next pipeline does not pay for this one's statements.
    fake->taking = {};
    return 1;
}

int SetSingleRowMode(PGconn* connection) {
    Of(connection)->single_row = true;
    return 1;
}

// 0 tells the caller that nothing is left to send, so it need not wait for the socket to become
// writable.
int Flush(PGconn* /*connection*/) {
    return 0;
}

int ConsumeInput(PGconn* /*connection*/) {
    return 1;
}

int IsBusy(PGconn* connection) {
    const FakeConnection* fake = Of(connection);
    // A frozen client is busy whatever the clock says, and thawing it lets the queued answers
    // through.
    return fake->owner->frozen || Clock::now() < fake->ready ? 1 : 0;
}

// Turns the oldest queued answer into the list of results that GetResult hands out one by one.
// Call it only with a statement queued.
void StartReading(FakeConnection* fake) {
    ScriptedAnswer sent = std::move(fake->queries.front());
    fake->queries.pop_front();
    fake->reading = true;
    if (fake->aborted) {
        // The scripted answer is dropped: after a failure, the statements behind it yield only
        // this status until a sync is read.
        fake->results.push_back(ScriptedAnswer{PGRES_PIPELINE_ABORTED, 0, {}, {}, {}});
        return;
    }
    // Affects the statements after this one; the failure itself is still delivered below.
    fake->aborted = sent.status == PGRES_FATAL_ERROR;
    if (fake->single_row && sent.status == PGRES_TUPLES_OK) {
        for (std::vector<Cell>& row : sent.rows) {
            fake->results.push_back(
                ScriptedAnswer{PGRES_SINGLE_TUPLE, sent.columns, {std::move(row)}, {}, {}});
        }
        // The emptied answer still follows as the closing PGRES_TUPLES_OK, so 3 rows give 3
        // single-row results, one result without rows, and then the null.
        sent.rows.clear();
    }
    fake->single_row = false;
    fake->results.push_back(std::move(sent));
}

// Does not wait and does not look at the clock, so the caller has to ask IsBusy first. Queued
// statements come before any sync, and a null with nothing queued means there is nothing more to
// read.
PGresult* GetResult(PGconn* connection) {
    FakeConnection* fake = Of(connection);
    if (!fake->reading) {
        if (!fake->queries.empty()) {
            StartReading(fake);
        } else if (fake->syncs > 0) {
            --fake->syncs;
            // The sync ends the failed stretch, so statements read after it get their own answers
            // again.
            fake->aborted = false;
            return Hand(fake, ScriptedAnswer{PGRES_PIPELINE_SYNC, 0, {}, {}, {}});
        } else {
            return nullptr;
        }
    }
    if (fake->results.empty()) {
        // Each statement's results end with a null, as libpq's do in a pipeline.
        fake->reading = false;
        return nullptr;
    }
    ScriptedAnswer next = std::move(fake->results.front());
    fake->results.pop_front();
    // A result that stays in COPY mode comes again and again, as libpq's does.
    if (next.status == PGRES_COPY_OUT) {
        // Copied rather than moved, since the same answer is handed out below. The list never runs
        // empty, so no null ever ends this statement, and a caller that reads on until a null
        // would not stop.
        fake->results.push_front(next);
    }
    return Hand(fake, std::move(next));
}

ExecStatusType ResultStatus(const PGresult* result) {
    return Of(result)->answer.status;
}

char* ResultErrorField(const PGresult* result, int field) {
    const ScriptedAnswer& answer = Of(result)->answer;
    // Only a failure has fields; for other results, and for fields other than the two below, the
    // answer is null, which the caller must expect.
    if (answer.status != PGRES_FATAL_ERROR) {
        return nullptr;
    }
    if (field == PG_DIAG_SQLSTATE) {
        return const_cast<char*>(answer.sqlstate.c_str());
    }
    return field == PG_DIAG_MESSAGE_PRIMARY ? const_cast<char*>(answer.message.c_str()) : nullptr;
}

char* ResultErrorMessage(const PGresult* result) {
    return const_cast<char*>(Of(result)->answer.message.c_str());
}

int Nfields(const PGresult* result) {
    // The number the script declares, not one derived from the rows, so a test can send a shape
    // that does not fit them.
    return Of(result)->answer.columns;
}

int Ntuples(const PGresult* result) {
    return static_cast<int>(Of(result)->answer.rows.size());
}

int GetIsNull(const PGresult* result, int row, int column) {
    return CellOf(result, row, column).has_value() ? 0 : 1;
}

char* GetValue(const PGresult* result, int row, int column) {
    // libpq gives a null pointer for a cell outside the result, and "" for a null one.
    const Cell& cell = CellOf(result, row, column);
    return cell ? const_cast<char*>(cell->c_str()) : nullptr;
}

int GetLength(const PGresult* result, int row, int column) {
    const Cell& cell = CellOf(result, row, column);
    return cell ? static_cast<int>(cell->size()) : 0;
}

void Clear(PGresult* result) {
    if (result != nullptr) {
        const auto* fake = reinterpret_cast<FakeResult*>(result);
        // Accepts a null result, as PQclear does, and counts a real one down while its owner can
        // still be read.
        --fake->owner->Handed();
        delete fake;
    }
}

engine::PgLibrary& MakeLibrary() {
    static engine::PgLibrary pq;
    pq.clear = &Clear;
    pq.conndefaults = &Conndefaults;
    pq.conninfo_free = &ConninfoFree;
    pq.connect_poll = &ConnectPoll;
    pq.connect_start_params = &ConnectStartParams;
    pq.consume_input = &ConsumeInput;
    pq.enter_pipeline_mode = &EnterPipelineMode;
    pq.error_message = &ErrorMessage;
    pq.finish = &Finish;
    pq.flush = &Flush;
    pq.get_result = &GetResult;
    pq.get_is_null = &GetIsNull;
    pq.get_length = &GetLength;
    pq.get_value = &GetValue;
    pq.host_addr = &HostAddr;
    pq.is_busy = &IsBusy;
    pq.nfields = &Nfields;
    pq.ntuples = &Ntuples;
    pq.parameter_status = &ParameterStatus;
    pq.pipeline_sync = &PipelineSync;
    pq.result_error_field = &ResultErrorField;
    pq.result_error_message = &ResultErrorMessage;
    pq.result_status = &ResultStatus;
    pq.send_query_params = &SendQueryParams;
    pq.set_error_verbosity = &SetErrorVerbosity;
    pq.set_notice_receiver = &SetNoticeReceiver;
    pq.set_single_row_mode = &SetSingleRowMode;
    pq.set_nonblocking = &SetNonblocking;
    pq.socket = &Socket;
    pq.status = &Status;
    return pq;
}

} // namespace

// A counter of 1 makes the first descriptor readable for as long as nobody reads it; a counter of
// 0 keeps the second from ever becoming readable.
ScriptedPgClient::ScriptedPgClient() : ready_(::eventfd(1, EFD_CLOEXEC)), silent_(::eventfd(0, EFD_CLOEXEC)) {
    if (current != nullptr) {
        // Thrown before the pointer is set. The destructor does not run for a constructor that
        // throws, so the first client stays the current one.
        throw std::logic_error("one scripted libpq at a time");
    }
    current = this;
}

ScriptedPgClient::~ScriptedPgClient() {
    current = nullptr;
}

ScriptedPgClient& ScriptedPgClient::Current() {
    // Valid only while a client exists; the pointer is not checked.
    return *current;
}

const engine::PgLibrary& ScriptedPgClient::Library() const {
    // The table is filled once, at the first call, and shared by all clients, which works because
    // the functions find their client themselves.
    static const engine::PgLibrary& pq = MakeLibrary();
    return pq;
}

} // namespace pgtest
