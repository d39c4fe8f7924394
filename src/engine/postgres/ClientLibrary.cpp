#include "postgres/ClientLibrary.h"

#include <dlfcn.h>

namespace engine {

namespace {

// Resolves one function into `field`; false, with the reason in `why`, when it is missing.
template <class Function> bool Take(void* handle, const char* name, Function* field, std::string* why) {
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
    if (!library->Resolve(why)) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

bool ClientLibrary::Resolve(std::string* why) {
    void* h = handle_;
    return Take(h, "PQclear", &clear_, why) && Take(h, "PQconndefaults", &conndefaults_, why) &&
           Take(h, "PQconninfoFree", &conninfo_free_, why) && Take(h, "PQconnectPoll", &connect_poll_, why) &&
           Take(h, "PQconnectStartParams", &connect_start_params_, why) &&
           Take(h, "PQconsumeInput", &consume_input_, why) &&
           Take(h, "PQenterPipelineMode", &enter_pipeline_mode_, why) &&
           Take(h, "PQerrorMessage", &error_message_, why) && Take(h, "PQfinish", &finish_, why) &&
           Take(h, "PQflush", &flush_, why) && Take(h, "PQgetResult", &get_result_, why) &&
           Take(h, "PQgetisnull", &get_is_null_, why) && Take(h, "PQgetlength", &get_length_, why) &&
           Take(h, "PQgetvalue", &get_value_, why) && Take(h, "PQhostaddr", &host_addr_, why) &&
           Take(h, "PQisBusy", &is_busy_, why) && Take(h, "PQnfields", &nfields_, why) &&
           Take(h, "PQntuples", &ntuples_, why) && Take(h, "PQpipelineSync", &pipeline_sync_, why) &&
           Take(h, "PQresultErrorField", &result_error_field_, why) &&
           Take(h, "PQresultErrorMessage", &result_error_message_, why) &&
           Take(h, "PQresultStatus", &result_status_, why) &&
           Take(h, "PQsendQueryParams", &send_query_params_, why) &&
           Take(h, "PQsetNoticeProcessor", &set_notice_processor_, why) &&
           Take(h, "PQsetNoticeReceiver", &set_notice_receiver_, why) &&
           Take(h, "PQsetSingleRowMode", &set_single_row_mode_, why) &&
           Take(h, "PQsetnonblocking", &set_nonblocking_, why) && Take(h, "PQsocket", &socket_, why) &&
           Take(h, "PQstatus", &status_, why);
}

ClientLibrary::~ClientLibrary() {
    ::dlclose(handle_);
}

PGconn* ClientLibrary::ConnectStartParams(const char* const* keywords, const char* const* values) const {
    // Values are never taken as connection strings of their own (expand_dbname 0), so
    // that an alias's DATABASE NAME cannot add parameters.
    return connect_start_params_(keywords, values, 0);
}

bool ClientLibrary::KnowsKeyword(std::string_view keyword) const {
    PQconninfoOption* options = conndefaults_();
    bool known = false;
    for (const PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
         ++option) {
        known = known || keyword == option->keyword;
    }
    if (options != nullptr) {
        conninfo_free_(options);
    }
    return known;
}

const ClientLibrary* LoadLibpq(std::string* why) {
    const Loaded& loaded = ProcessLibpq();
    if (!loaded.library) {
        *why = loaded.why;
    }
    return loaded.library.get();
}

} // namespace engine
