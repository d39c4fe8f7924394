#include "postgres/ClientLibrary.h"

namespace engine {

namespace {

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
    std::unique_ptr<SharedLibrary> shared = SharedLibrary::Open(file, why);
    if (!shared) {
        return nullptr;
    }
    std::unique_ptr<ClientLibrary> library(new ClientLibrary(std::move(shared)));
    if (!library->Resolve(why)) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

bool ClientLibrary::Resolve(std::string* why) {
    const SharedLibrary& h = *library_;
    return h.Resolve("PQclear", &clear_, why) && h.Resolve("PQconndefaults", &conndefaults_, why) &&
           h.Resolve("PQconninfoFree", &conninfo_free_, why) &&
           h.Resolve("PQconnectPoll", &connect_poll_, why) &&
           h.Resolve("PQconnectStartParams", &connect_start_params_, why) &&
           h.Resolve("PQconsumeInput", &consume_input_, why) &&
           h.Resolve("PQenterPipelineMode", &enter_pipeline_mode_, why) &&
           h.Resolve("PQerrorMessage", &error_message_, why) && h.Resolve("PQfinish", &finish_, why) &&
           h.Resolve("PQflush", &flush_, why) && h.Resolve("PQgetResult", &get_result_, why) &&
           h.Resolve("PQgetisnull", &get_is_null_, why) && h.Resolve("PQgetlength", &get_length_, why) &&
           h.Resolve("PQgetvalue", &get_value_, why) && h.Resolve("PQhostaddr", &host_addr_, why) &&
           h.Resolve("PQisBusy", &is_busy_, why) && h.Resolve("PQnfields", &nfields_, why) &&
           h.Resolve("PQntuples", &ntuples_, why) && h.Resolve("PQpipelineSync", &pipeline_sync_, why) &&
           h.Resolve("PQresultErrorField", &result_error_field_, why) &&
           h.Resolve("PQresultErrorMessage", &result_error_message_, why) &&
           h.Resolve("PQresultStatus", &result_status_, why) &&
           h.Resolve("PQsendQueryParams", &send_query_params_, why) &&
           h.Resolve("PQsetNoticeProcessor", &set_notice_processor_, why) &&
           h.Resolve("PQsetNoticeReceiver", &set_notice_receiver_, why) &&
           h.Resolve("PQsetSingleRowMode", &set_single_row_mode_, why) &&
           h.Resolve("PQsetnonblocking", &set_nonblocking_, why) && h.Resolve("PQsocket", &socket_, why) &&
           h.Resolve("PQstatus", &status_, why);
}

ClientLibrary::~ClientLibrary() = default;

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
