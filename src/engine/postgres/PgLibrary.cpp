/*
 * Loads libpq at run time and fills a PgLibrary with pointers to its functions. LoadLibpq asks
 * ProcessLibpq for the one process-wide result, whose first use runs PgLibrary::Open; a failure is
 * kept with its reason just as a success is. Open gives out a PgLibrary only once every function
 * is resolved, so users of one from here need not test its pointers for null.
 */
#include "postgres/PgLibrary.h"

namespace engine {

namespace {

// The outcome of the one load: `why` has meaning only while `library` is null.
struct Loaded {
    std::unique_ptr<PgLibrary> library;
    std::string why;
};

// Kept to the end of the process and never unloaded: libpq and the libraries it brings
// clean up after themselves at exit, which they could not do once unloaded.
const Loaded& ProcessLibpq() {
    // A function-local static is initialised once even when threads race here: the others wait for
    // the first to finish loading. Being a pointer, it has no destructor to run at exit.
    static const Loaded* const loaded = [] {
        auto* result = new Loaded;
        result->library = PgLibrary::Open("libpq.so.5", &result->why);
        return result;
    }();
    return *loaded;
}

} // namespace

std::unique_ptr<PgLibrary> PgLibrary::Open(const char* file, std::string* why) {
    std::unique_ptr<SharedLibrary> shared = SharedLibrary::Open(file, why);
    if (!shared) {
        return nullptr;
    }
    const SharedLibrary& h = *shared;
    // `h` stays valid after the move, since only ownership passes on and the SharedLibrary itself
    // stays where it is on the heap.
    std::unique_ptr<PgLibrary> library(new PgLibrary(std::move(shared)));
    PgLibrary& pq = *library;
    // The chain stops at the first function that fails to resolve, so `why` tells of that one.
    const bool complete =
        h.Resolve("PQclear", &pq.clear, why) && h.Resolve("PQconndefaults", &pq.conndefaults, why) &&
        h.Resolve("PQconninfoFree", &pq.conninfo_free, why) &&
        h.Resolve("PQconnectPoll", &pq.connect_poll, why) &&
        h.Resolve("PQconnectStartParams", &pq.connect_start_params, why) &&
        h.Resolve("PQconsumeInput", &pq.consume_input, why) &&
        h.Resolve("PQenterPipelineMode", &pq.enter_pipeline_mode, why) &&
        h.Resolve("PQerrorMessage", &pq.error_message, why) && h.Resolve("PQfinish", &pq.finish, why) &&
        h.Resolve("PQflush", &pq.flush, why) && h.Resolve("PQgetResult", &pq.get_result, why) &&
        h.Resolve("PQgetisnull", &pq.get_is_null, why) && h.Resolve("PQgetlength", &pq.get_length, why) &&
        h.Resolve("PQgetvalue", &pq.get_value, why) && h.Resolve("PQhostaddr", &pq.host_addr, why) &&
        h.Resolve("PQisBusy", &pq.is_busy, why) && h.Resolve("PQnfields", &pq.nfields, why) &&
        h.Resolve("PQntuples", &pq.ntuples, why) &&
        h.Resolve("PQparameterStatus", &pq.parameter_status, why) &&
        h.Resolve("PQpipelineSync", &pq.pipeline_sync, why) &&
        h.Resolve("PQresultErrorField", &pq.result_error_field, why) &&
        h.Resolve("PQresultErrorMessage", &pq.result_error_message, why) &&
        h.Resolve("PQresultStatus", &pq.result_status, why) &&
        h.Resolve("PQsendQueryParams", &pq.send_query_params, why) &&
        h.Resolve("PQsetErrorVerbosity", &pq.set_error_verbosity, why) &&
        h.Resolve("PQsetNoticeReceiver", &pq.set_notice_receiver, why) &&
        h.Resolve("PQsetSingleRowMode", &pq.set_single_row_mode, why) &&
        h.Resolve("PQsetnonblocking", &pq.set_nonblocking, why) && h.Resolve("PQsocket", &pq.socket, why) &&
        h.Resolve("PQstatus", &pq.status, why);
    if (!complete) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

PgLibrary::~PgLibrary() = default;

bool PgLibrary::KnowsKeyword(std::string_view keyword) const {
    PQconninfoOption* options = conndefaults();
    bool known = false;
    // The list ends at an entry with a null keyword. libpq returns a null list when out of memory,
    // and every keyword then counts as unknown.
    for (const PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
         ++option) {
        known = known || keyword == option->keyword;
    }
    if (options != nullptr) {
        conninfo_free(options);
    }
    return known;
}

const PgLibrary* LoadLibpq(std::string* why) {
    const Loaded& loaded = ProcessLibpq();
    // On success `why` is left untouched.
    if (!loaded.library) {
        *why = loaded.why;
    }
    return loaded.library.get();
}

} // namespace engine
