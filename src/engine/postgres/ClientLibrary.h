#pragma once

#include <libpq-fe.h>
#include <memory>
#include <string>

namespace engine {

// libpq's functions, taken from the library at run time instead of linking it. libpq
// brings its TLS, Kerberos and LDAP libraries with it, whose loading took about as long
// as the rest of a Paradox-only start; now only a server database pays for them, the
// first time one is opened. The fields are named after the functions without "PQ".
class ClientLibrary {
public:
    // The library of that file name with every function below, or null with the reason
    // in `why` (the file is missing, or lacks one of the functions, which is named).
    static std::unique_ptr<ClientLibrary> Open(const char* file, std::string* why);

    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQconnectPoll) connect_poll = nullptr;
    decltype(&::PQconnectStartParams) connect_start_params = nullptr;
    decltype(&::PQconnectdbParams) connectdb_params = nullptr;
    decltype(&::PQconsumeInput) consume_input = nullptr;
    decltype(&::PQerrorMessage) error_message = nullptr;
    decltype(&::PQfinish) finish = nullptr;
    decltype(&::PQflush) flush = nullptr;
    decltype(&::PQgetResult) get_result = nullptr;
    decltype(&::PQgetisnull) get_is_null = nullptr;
    decltype(&::PQgetvalue) get_value = nullptr;
    decltype(&::PQhostaddr) host_addr = nullptr;
    decltype(&::PQisBusy) is_busy = nullptr;
    decltype(&::PQntuples) ntuples = nullptr;
    decltype(&::PQresultErrorField) result_error_field = nullptr;
    decltype(&::PQresultErrorMessage) result_error_message = nullptr;
    decltype(&::PQresultStatus) result_status = nullptr;
    decltype(&::PQsendPrepare) send_prepare = nullptr;
    decltype(&::PQsendQueryParams) send_query_params = nullptr;
    decltype(&::PQsendQueryPrepared) send_query_prepared = nullptr;
    decltype(&::PQsetnonblocking) set_nonblocking = nullptr;
    decltype(&::PQsocket) socket = nullptr;
    decltype(&::PQstatus) status = nullptr;

private:
    explicit ClientLibrary(void* handle) : handle_(handle) {}

    void* handle_;
};

// The process's libpq ("libpq.so.5"), loaded on the first call, which says in `why` why
// it cannot be had; later calls give the same answer without trying again.
const ClientLibrary* LoadLibpq(std::string* why);

// The loaded libpq; only for code that runs after LoadLibpq succeeded, as everything
// behind an open server database does.
const ClientLibrary& Libpq();

} // namespace engine
