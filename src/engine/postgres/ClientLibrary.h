#pragma once

#include "SharedLibrary.h"
#include "postgres/PgClient.h"

#include <libpq-fe.h>
#include <memory>
#include <string>

namespace engine {

// The real PgClient: libpq's functions, taken from the library at run time instead of
// linking it. libpq brings its TLS, Kerberos and LDAP libraries with it, whose loading
// took about as long as the rest of a Paradox-only start; now only a server database
// pays for them, the first time one is opened.
class ClientLibrary final : public PgClient {
public:
    // The library of that file name with every function below, or null with the reason
    // in `why` (the file is missing, or lacks one of the functions, which is named).
    static std::unique_ptr<ClientLibrary> Open(const char* file, std::string* why);

    ~ClientLibrary() override;
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    PGconn* ConnectStartParams(const char* const* keywords, const char* const* values) const override;
    PostgresPollingStatusType ConnectPoll(PGconn* connection) const override {
        return connect_poll_(connection);
    }
    ConnStatusType Status(const PGconn* connection) const override { return status_(connection); }
    const char* ErrorMessage(const PGconn* connection) const override { return error_message_(connection); }
    int Socket(const PGconn* connection) const override { return socket_(connection); }
    const char* HostAddr(const PGconn* connection) const override { return host_addr_(connection); }
    void Finish(PGconn* connection) const override { finish_(connection); }
    int SetNonblocking(PGconn* connection, int on) const override { return set_nonblocking_(connection, on); }
    void SetNoticeReceiver(PGconn* connection, PQnoticeReceiver receiver, void* argument) const override {
        set_notice_receiver_(connection, receiver, argument);
    }
    void SetNoticeProcessor(PGconn* connection, PQnoticeProcessor processor, void* argument) const override {
        set_notice_processor_(connection, processor, argument);
    }
    bool KnowsKeyword(std::string_view keyword) const override;

    int EnterPipelineMode(PGconn* connection) const override { return enter_pipeline_mode_(connection); }
    int PipelineSync(PGconn* connection) const override { return pipeline_sync_(connection); }
    int SendQueryParams(PGconn* connection, const char* command, int count,
                        const char* const* values) const override {
        return send_query_params_(connection, command, count, nullptr, values, nullptr, nullptr, 0);
    }
    int SetSingleRowMode(PGconn* connection) const override { return set_single_row_mode_(connection); }
    int Flush(PGconn* connection) const override { return flush_(connection); }
    int ConsumeInput(PGconn* connection) const override { return consume_input_(connection); }
    int IsBusy(PGconn* connection) const override { return is_busy_(connection); }
    PGresult* GetResult(PGconn* connection) const override { return get_result_(connection); }

    ExecStatusType ResultStatus(const PGresult* result) const override { return result_status_(result); }
    const char* ResultErrorField(const PGresult* result, int field) const override {
        return result_error_field_(result, field);
    }
    const char* ResultErrorMessage(const PGresult* result) const override {
        return result_error_message_(result);
    }
    int Nfields(const PGresult* result) const override { return nfields_(result); }
    int Ntuples(const PGresult* result) const override { return ntuples_(result); }
    int GetIsNull(const PGresult* result, int row, int column) const override {
        return get_is_null_(result, row, column);
    }
    const char* GetValue(const PGresult* result, int row, int column) const override {
        return get_value_(result, row, column);
    }
    int GetLength(const PGresult* result, int row, int column) const override {
        return get_length_(result, row, column);
    }
    void Clear(PGresult* result) const override { clear_(result); }

private:
    explicit ClientLibrary(std::unique_ptr<SharedLibrary> library) : library_(std::move(library)) {}
    bool Resolve(std::string* why);

    std::unique_ptr<SharedLibrary> library_;
    decltype(&::PQclear) clear_ = nullptr;
    decltype(&::PQconndefaults) conndefaults_ = nullptr;
    decltype(&::PQconninfoFree) conninfo_free_ = nullptr;
    decltype(&::PQconnectPoll) connect_poll_ = nullptr;
    decltype(&::PQconnectStartParams) connect_start_params_ = nullptr;
    decltype(&::PQconsumeInput) consume_input_ = nullptr;
    decltype(&::PQenterPipelineMode) enter_pipeline_mode_ = nullptr;
    decltype(&::PQerrorMessage) error_message_ = nullptr;
    decltype(&::PQfinish) finish_ = nullptr;
    decltype(&::PQflush) flush_ = nullptr;
    decltype(&::PQgetResult) get_result_ = nullptr;
    decltype(&::PQgetisnull) get_is_null_ = nullptr;
    decltype(&::PQgetlength) get_length_ = nullptr;
    decltype(&::PQgetvalue) get_value_ = nullptr;
    decltype(&::PQhostaddr) host_addr_ = nullptr;
    decltype(&::PQisBusy) is_busy_ = nullptr;
    decltype(&::PQnfields) nfields_ = nullptr;
    decltype(&::PQntuples) ntuples_ = nullptr;
    decltype(&::PQpipelineSync) pipeline_sync_ = nullptr;
    decltype(&::PQresultErrorField) result_error_field_ = nullptr;
    decltype(&::PQresultErrorMessage) result_error_message_ = nullptr;
    decltype(&::PQresultStatus) result_status_ = nullptr;
    decltype(&::PQsendQueryParams) send_query_params_ = nullptr;
    decltype(&::PQsetNoticeProcessor) set_notice_processor_ = nullptr;
    decltype(&::PQsetNoticeReceiver) set_notice_receiver_ = nullptr;
    decltype(&::PQsetSingleRowMode) set_single_row_mode_ = nullptr;
    decltype(&::PQsetnonblocking) set_nonblocking_ = nullptr;
    decltype(&::PQsocket) socket_ = nullptr;
    decltype(&::PQstatus) status_ = nullptr;
};

// The process's libpq ("libpq.so.5"), loaded on the first call, which says in `why` why
// it cannot be had; later calls give the same answer without trying again.
const ClientLibrary* LoadLibpq(std::string* why);

} // namespace engine
