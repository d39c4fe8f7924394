#include "ScriptedPgClient.h"

#include <deque>
#include <sys/eventfd.h>

namespace pgtest {

namespace {

struct FakeResult {
    ScriptedAnswer answer;
};

// A connection in pipeline mode: the statements sent and not yet read, the results of
// the one being read, and the syncs asked for.
struct FakeConnection {
    std::deque<ScriptedAnswer> queries;
    std::deque<ScriptedAnswer> results;
    bool reading = false;
    bool single_row = false;
    bool aborted = false;
    int syncs = 0;
    PQnoticeReceiver receiver = nullptr;
};

FakeConnection* Of(PGconn* connection) {
    return reinterpret_cast<FakeConnection*>(connection);
}
const FakeResult* Of(const PGresult* result) {
    return reinterpret_cast<const FakeResult*>(result);
}

const Cell& CellOf(const PGresult* result, int row, int column) {
    static const Cell Missing;
    const ScriptedAnswer& answer = Of(result)->answer;
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= answer.rows.size() ||
        static_cast<std::size_t>(column) >= answer.rows[static_cast<std::size_t>(row)].size()) {
        return Missing;
    }
    return answer.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

} // namespace

ScriptedPgClient::ScriptedPgClient()
    : ready_(::eventfd(1, EFD_CLOEXEC)), silent_(::eventfd(0, EFD_CLOEXEC)) {}

ScriptedPgClient::~ScriptedPgClient() = default;

PGconn* ScriptedPgClient::ConnectStartParams(const char* const* keywords, const char* const* values) const {
    std::vector<std::string> names;
    for (std::size_t i = 0; keywords[i] != nullptr; ++i) {
        // The password's value stays out of the record.
        names.push_back(std::string(keywords[i]) + "=" +
                        (std::string_view(keywords[i]) == "password" ? "..." : values[i]));
    }
    connections.push_back(std::move(names));
    ++open_;
    return reinterpret_cast<PGconn*>(new FakeConnection);
}

PostgresPollingStatusType ScriptedPgClient::ConnectPoll(PGconn* /*connection*/) const {
    return PGRES_POLLING_OK;
}

ConnStatusType ScriptedPgClient::Status(const PGconn* /*connection*/) const {
    return CONNECTION_OK;
}

const char* ScriptedPgClient::ErrorMessage(const PGconn* /*connection*/) const {
    return "";
}

int ScriptedPgClient::Socket(const PGconn* /*connection*/) const {
    return frozen ? silent_.Get() : ready_.Get();
}

const char* ScriptedPgClient::HostAddr(const PGconn* /*connection*/) const {
    return "192.0.2.1";
}

void ScriptedPgClient::Finish(PGconn* connection) const {
    --open_;
    delete Of(connection);
}

void ScriptedPgClient::SetNoticeReceiver(PGconn* connection, PQnoticeReceiver receiver, void* /*arg*/) const {
    Of(connection)->receiver = receiver;
}

bool ScriptedPgClient::KnowsKeyword(std::string_view keyword) const {
    return keyword != "require_auth" || knows_require_auth;
}

int ScriptedPgClient::SendQueryParams(PGconn* connection, const char* command, int /*count*/,
                                      const char* const* /*values*/) const {
    statements.emplace_back(command);
    Of(connection)->queries.push_back(answer ? answer(command) : ScriptedAnswer{});
    return 1;
}

int ScriptedPgClient::PipelineSync(PGconn* connection) const {
    ++Of(connection)->syncs;
    return 1;
}

int ScriptedPgClient::SetSingleRowMode(PGconn* connection) const {
    Of(connection)->single_row = true;
    return 1;
}

void ScriptedPgClient::StartReading(PGconn* connection) const {
    FakeConnection* fake = Of(connection);
    ScriptedAnswer sent = std::move(fake->queries.front());
    fake->queries.pop_front();
    fake->reading = true;
    if (fake->aborted) {
        fake->results.push_back(ScriptedAnswer{PGRES_PIPELINE_ABORTED, 0, {}, {}, {}});
        return;
    }
    fake->aborted = sent.status == PGRES_FATAL_ERROR;
    if (fake->single_row && sent.status == PGRES_TUPLES_OK) {
        for (std::vector<Cell>& row : sent.rows) {
            fake->results.push_back(
                ScriptedAnswer{PGRES_SINGLE_TUPLE, sent.columns, {std::move(row)}, {}, {}});
        }
        sent.rows.clear();
    }
    fake->single_row = false;
    fake->results.push_back(std::move(sent));
}

PGresult* ScriptedPgClient::GetResult(PGconn* connection) const {
    FakeConnection* fake = Of(connection);
    if (!fake->reading) {
        if (!fake->queries.empty()) {
            StartReading(connection);
        } else if (fake->syncs > 0) {
            --fake->syncs;
            fake->aborted = false;
            ++open_;
            return reinterpret_cast<PGresult*>(
                new FakeResult{ScriptedAnswer{PGRES_PIPELINE_SYNC, 0, {}, {}, {}}});
        } else {
            return nullptr;
        }
    }
    if (fake->results.empty()) {
        // Each statement's results end with a null, as libpq's do in a pipeline.
        fake->reading = false;
        return nullptr;
    }
    auto* result = new FakeResult{std::move(fake->results.front())};
    fake->results.pop_front();
    // A result that stays in COPY mode comes again and again, as libpq's does.
    if (result->answer.status == PGRES_COPY_OUT) {
        fake->results.push_front(result->answer);
    }
    ++open_;
    return reinterpret_cast<PGresult*>(result);
}

ExecStatusType ScriptedPgClient::ResultStatus(const PGresult* result) const {
    return Of(result)->answer.status;
}

const char* ScriptedPgClient::ResultErrorField(const PGresult* result, int field) const {
    const ScriptedAnswer& answer = Of(result)->answer;
    if (answer.status != PGRES_FATAL_ERROR) {
        return nullptr;
    }
    if (field == PG_DIAG_SQLSTATE) {
        return answer.sqlstate.c_str();
    }
    return field == PG_DIAG_MESSAGE_PRIMARY ? answer.message.c_str() : nullptr;
}

const char* ScriptedPgClient::ResultErrorMessage(const PGresult* result) const {
    return Of(result)->answer.message.c_str();
}

int ScriptedPgClient::Nfields(const PGresult* result) const {
    return Of(result)->answer.columns;
}

int ScriptedPgClient::Ntuples(const PGresult* result) const {
    return static_cast<int>(Of(result)->answer.rows.size());
}

int ScriptedPgClient::GetIsNull(const PGresult* result, int row, int column) const {
    return CellOf(result, row, column).has_value() ? 0 : 1;
}

const char* ScriptedPgClient::GetValue(const PGresult* result, int row, int column) const {
    // libpq gives a null pointer for a cell outside the result, and "" for a null one.
    const Cell& cell = CellOf(result, row, column);
    return cell ? cell->c_str() : nullptr;
}

int ScriptedPgClient::GetLength(const PGresult* result, int row, int column) const {
    const Cell& cell = CellOf(result, row, column);
    return cell ? static_cast<int>(cell->size()) : 0;
}

void ScriptedPgClient::Clear(PGresult* result) const {
    if (result != nullptr) {
        --open_;
        delete reinterpret_cast<FakeResult*>(result);
    }
}

} // namespace pgtest
