#pragma once

#include "base/UniqueFd.h"
#include "postgres/PgClient.h"

#include <atomic>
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
};

// A PgClient that answers every statement from a script instead of a server, and
// behaves as libpq does towards its caller in pipeline mode (single-row mode splits the
// rows into results of one row each, a refusal comes as a result of its own and aborts
// the rest of the pipeline, each statement's results end with a null, a sync with a
// result of its own), so that answers of every
// wrong shape reach the driver exactly as a broken or hostile server's would. The
// connection is always made at once; its socket is always ready.
class ScriptedPgClient final : public engine::PgClient {
public:
    ScriptedPgClient();
    ~ScriptedPgClient() override;

    // A frozen server takes statements and never answers them.
    std::atomic<bool> frozen{false};
    // Answers a statement by its text.
    std::function<ScriptedAnswer(const std::string& sql)> answer;
    // Whether it is a libpq of version 16 or later, which knows require_auth.
    bool knows_require_auth = false;
    // What was asked: each statement's text, and "keyword=value" for each parameter of
    // each connection started (the password's value left out).
    // Recorded from the const calls that libpq's interface has.
    mutable std::vector<std::string> statements;
    mutable std::vector<std::vector<std::string>> connections;

    PGconn* ConnectStartParams(const char* const* keywords, const char* const* values) const override;
    PostgresPollingStatusType ConnectPoll(PGconn* connection) const override;
    ConnStatusType Status(const PGconn* connection) const override;
    const char* ErrorMessage(const PGconn* connection) const override;
    int Socket(const PGconn* connection) const override;
    const char* HostAddr(const PGconn* connection) const override;
    void Finish(PGconn* connection) const override;
    int SetNonblocking(PGconn* /*connection*/, int /*on*/) const override { return 0; }
    void SetNoticeReceiver(PGconn* connection, PQnoticeReceiver receiver, void* argument) const override;
    void SetNoticeProcessor(PGconn* /*connection*/, PQnoticeProcessor /*processor*/,
                            void* /*arg*/) const override {}
    bool KnowsKeyword(std::string_view keyword) const override;

    int EnterPipelineMode(PGconn* /*connection*/) const override { return 1; }
    int PipelineSync(PGconn* connection) const override;
    int SendQueryParams(PGconn* connection, const char* command, int count,
                        const char* const* values) const override;
    int SetSingleRowMode(PGconn* connection) const override;
    int Flush(PGconn* /*connection*/) const override { return 0; }
    int ConsumeInput(PGconn* /*connection*/) const override { return 1; }
    int IsBusy(PGconn* /*connection*/) const override { return frozen ? 1 : 0; }
    PGresult* GetResult(PGconn* connection) const override;

    ExecStatusType ResultStatus(const PGresult* result) const override;
    const char* ResultErrorField(const PGresult* result, int field) const override;
    const char* ResultErrorMessage(const PGresult* result) const override;
    int Nfields(const PGresult* result) const override;
    int Ntuples(const PGresult* result) const override;
    int GetIsNull(const PGresult* result, int row, int column) const override;
    const char* GetValue(const PGresult* result, int row, int column) const override;
    int GetLength(const PGresult* result, int row, int column) const override;
    void Clear(PGresult* result) const override;

    // The connections and results handed out and not yet given back.
    int Open() const { return open_; }

private:
    // Takes the next statement sent as the one whose results are read now.
    void StartReading(PGconn* connection) const;

    base::UniqueFd ready_;
    base::UniqueFd silent_;
    mutable int open_ = 0;
};

} // namespace pgtest
