#pragma once

#include <libpq-fe.h>
#include <string_view>

namespace engine {

// The libpq calls the server driver makes, as a collaborator passed in: the real one is
// the process's libpq, loaded on first use (ClientLibrary); tests put scripted answers in
// its place, to drive the link and the reading of results through states and answers
// that no real server would give. Named after libpq's functions without "PQ".
class PgClient {
public:
    virtual ~PgClient() = default;

    // Connecting, without blocking.
    virtual PGconn* ConnectStartParams(const char* const* keywords, const char* const* values) const = 0;
    virtual PostgresPollingStatusType ConnectPoll(PGconn* connection) const = 0;
    virtual ConnStatusType Status(const PGconn* connection) const = 0;
    virtual const char* ErrorMessage(const PGconn* connection) const = 0;
    virtual int Socket(const PGconn* connection) const = 0;
    virtual const char* HostAddr(const PGconn* connection) const = 0;
    virtual void Finish(PGconn* connection) const = 0;
    virtual int SetNonblocking(PGconn* connection, int on) const = 0;
    virtual void SetNoticeReceiver(PGconn* connection, PQnoticeReceiver receiver, void* argument) const = 0;
    virtual void SetNoticeProcessor(PGconn* connection, PQnoticeProcessor processor,
                                    void* argument) const = 0;
    // Whether this libpq knows a connection keyword ("require_auth" is libpq 16's).
    virtual bool KnowsKeyword(std::string_view keyword) const = 0;

    // Statements, in pipeline mode: several sent, then one Sync, then read.
    virtual int EnterPipelineMode(PGconn* connection) const = 0;
    virtual int PipelineSync(PGconn* connection) const = 0;
    virtual int SendQueryParams(PGconn* connection, const char* command, int count,
                                const char* const* values) const = 0;
    virtual int SetSingleRowMode(PGconn* connection) const = 0;
    virtual int Flush(PGconn* connection) const = 0;
    virtual int ConsumeInput(PGconn* connection) const = 0;
    virtual int IsBusy(PGconn* connection) const = 0;
    virtual PGresult* GetResult(PGconn* connection) const = 0;

    // Results.
    virtual ExecStatusType ResultStatus(const PGresult* result) const = 0;
    virtual const char* ResultErrorField(const PGresult* result, int field) const = 0;
    virtual const char* ResultErrorMessage(const PGresult* result) const = 0;
    virtual int Nfields(const PGresult* result) const = 0;
    virtual int Ntuples(const PGresult* result) const = 0;
    virtual int GetIsNull(const PGresult* result, int row, int column) const = 0;
    virtual const char* GetValue(const PGresult* result, int row, int column) const = 0;
    virtual int GetLength(const PGresult* result, int row, int column) const = 0;
    virtual void Clear(PGresult* result) const = 0;
};

} // namespace engine
