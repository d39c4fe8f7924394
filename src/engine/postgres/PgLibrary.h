#pragma once

#include "SharedLibrary.h"

#include <libpq-fe.h>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// libpq's functions, taken from the library at run time instead of linking it. libpq
// brings its TLS, Kerberos and LDAP libraries with it, whose loading took about as long
// as the rest of a Paradox-only start; now only a server database pays for them, the
// first time one is opened. Tests fill in functions of their own, to drive the driver
// through states and answers that no real server would give. The fields are named after
// the functions without "PQ".
class PgLibrary {
public:
    // The library of that file name with every function below, or null with the reason in
    // `why` (the file is missing, or lacks one of the functions, which is named).
    static std::unique_ptr<PgLibrary> Open(const char* file, std::string* why);

    // One without a library, whose functions the caller fills in (a test's, say).
    PgLibrary() = default;
    ~PgLibrary();
    PgLibrary(const PgLibrary&) = delete;
    PgLibrary& operator=(const PgLibrary&) = delete;

    // Whether this libpq knows a connection keyword ("require_auth" is libpq 16's), as its
    // own list of defaults says.
    bool KnowsKeyword(std::string_view keyword) const;

    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQconndefaults) conndefaults = nullptr;
    decltype(&::PQconninfoFree) conninfo_free = nullptr;
    decltype(&::PQconnectPoll) connect_poll = nullptr;
    decltype(&::PQconnectStartParams) connect_start_params = nullptr;
    decltype(&::PQconsumeInput) consume_input = nullptr;
    decltype(&::PQenterPipelineMode) enter_pipeline_mode = nullptr;
    decltype(&::PQerrorMessage) error_message = nullptr;
    decltype(&::PQfinish) finish = nullptr;
    decltype(&::PQflush) flush = nullptr;
    decltype(&::PQgetResult) get_result = nullptr;
    decltype(&::PQgetisnull) get_is_null = nullptr;
    decltype(&::PQgetlength) get_length = nullptr;
    decltype(&::PQgetvalue) get_value = nullptr;
    decltype(&::PQhostaddr) host_addr = nullptr;
    decltype(&::PQisBusy) is_busy = nullptr;
    decltype(&::PQnfields) nfields = nullptr;
    decltype(&::PQntuples) ntuples = nullptr;
    decltype(&::PQparameterStatus) parameter_status = nullptr;
    decltype(&::PQpipelineSync) pipeline_sync = nullptr;
    decltype(&::PQresultErrorField) result_error_field = nullptr;
    decltype(&::PQresultErrorMessage) result_error_message = nullptr;
    decltype(&::PQresultStatus) result_status = nullptr;
    decltype(&::PQsendQueryParams) send_query_params = nullptr;
    decltype(&::PQsetErrorVerbosity) set_error_verbosity = nullptr;
    decltype(&::PQsetNoticeReceiver) set_notice_receiver = nullptr;
    decltype(&::PQsetSingleRowMode) set_single_row_mode = nullptr;
    decltype(&::PQsetnonblocking) set_nonblocking = nullptr;
    decltype(&::PQsocket) socket = nullptr;
    decltype(&::PQstatus) status = nullptr;

private:
    explicit PgLibrary(std::unique_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    std::unique_ptr<SharedLibrary> library_;
};

// The process's libpq ("libpq.so.5"), loaded on the first call, which says in `why` why
// it cannot be had; later calls give the same answer without trying again.
const PgLibrary* LoadLibpq(std::string* why);

} // namespace engine
