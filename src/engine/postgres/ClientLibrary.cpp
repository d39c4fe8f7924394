#include "postgres/ClientLibrary.h"

#include <dlfcn.h>

namespace engine {

namespace {

// Resolves one function into `field`; false, with the reason in `why`, when it is missing.
template <class Function> bool Resolve(void* handle, const char* name, Function* field, std::string* why) {
    *field = reinterpret_cast<Function>(::dlsym(handle, name));
    if (*field == nullptr) {
        *why = std::string("it has no function ") + name;
        return false;
    }
    return true;
}

struct Loaded {
    std::unique_ptr<ClientLibrary> library;
    std::string why;
};

// Kept to the end of the process and never unloaded: libpq and the libraries it brings
// clean up after themselves at exit, which they could not do once unloaded.
const Loaded& ProcessLibpq() {
    static const Loaded* const loaded = [] {
        auto* result = new Loaded;
        result->library = ClientLibrary::Open("libpq.so.5", &result->why);
        return result;
    }();
    return *loaded;
}

} // namespace

std::unique_ptr<ClientLibrary> ClientLibrary::Open(const char* file, std::string* why) {
    // RTLD_LOCAL keeps libpq's symbols, and those of the libraries it brings, to itself.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        *why = reason != nullptr ? reason : std::string(file) + ": cannot be loaded";
        return nullptr;
    }
    std::unique_ptr<ClientLibrary> library(new ClientLibrary(handle));
    const bool complete = Resolve(handle, "PQclear", &library->clear, why) &&
                          Resolve(handle, "PQconnectPoll", &library->connect_poll, why) &&
                          Resolve(handle, "PQconnectStartParams", &library->connect_start_params, why) &&
                          Resolve(handle, "PQconnectdbParams", &library->connectdb_params, why) &&
                          Resolve(handle, "PQconsumeInput", &library->consume_input, why) &&
                          Resolve(handle, "PQerrorMessage", &library->error_message, why) &&
                          Resolve(handle, "PQfinish", &library->finish, why) &&
                          Resolve(handle, "PQflush", &library->flush, why) &&
                          Resolve(handle, "PQgetResult", &library->get_result, why) &&
                          Resolve(handle, "PQgetisnull", &library->get_is_null, why) &&
                          Resolve(handle, "PQgetvalue", &library->get_value, why) &&
                          Resolve(handle, "PQhostaddr", &library->host_addr, why) &&
                          Resolve(handle, "PQisBusy", &library->is_busy, why) &&
                          Resolve(handle, "PQntuples", &library->ntuples, why) &&
                          Resolve(handle, "PQresultErrorField", &library->result_error_field, why) &&
                          Resolve(handle, "PQresultErrorMessage", &library->result_error_message, why) &&
                          Resolve(handle, "PQresultStatus", &library->result_status, why) &&
                          Resolve(handle, "PQsendPrepare", &library->send_prepare, why) &&
                          Resolve(handle, "PQsendQueryParams", &library->send_query_params, why) &&
                          Resolve(handle, "PQsendQueryPrepared", &library->send_query_prepared, why) &&
                          Resolve(handle, "PQsetnonblocking", &library->set_nonblocking, why) &&
                          Resolve(handle, "PQsocket", &library->socket, why) &&
                          Resolve(handle, "PQstatus", &library->status, why);
    if (!complete) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

ClientLibrary::~ClientLibrary() {
    ::dlclose(handle_);
}

const ClientLibrary* LoadLibpq(std::string* why) {
    const Loaded& loaded = ProcessLibpq();
    if (!loaded.library) {
        *why = loaded.why;
    }
    return loaded.library.get();
}

const ClientLibrary& Libpq() {
    return *ProcessLibpq().library;
}

} // namespace engine
