#include "odbc/OdbcLibrary.h"

namespace engine {

namespace {

struct Loaded {
    std::unique_ptr<OdbcLibrary> library;
    std::string why;
};

const Loaded& ProcessOdbc() {
    static const Loaded* const loaded = [] {
        auto* result = new Loaded;
        result->library = OdbcLibrary::Open("libodbc.so.2", &result->why);
        return result;
    }();
    return *loaded;
}

} // namespace

std::unique_ptr<OdbcLibrary> OdbcLibrary::Open(const char* file, std::string* why) {
    std::unique_ptr<SharedLibrary> shared = SharedLibrary::Open(file, why);
    if (!shared) {
        return nullptr;
    }
    const SharedLibrary& h = *shared;
    std::unique_ptr<OdbcLibrary> library(new OdbcLibrary(std::move(shared)));
    const bool complete =
        h.Resolve("SQLAllocHandle", &library->alloc_handle, why) &&
        h.Resolve("SQLBindParameter", &library->bind_parameter, why) &&
        h.Resolve("SQLCancel", &library->cancel, why) &&
        h.Resolve("SQLCloseCursor", &library->close_cursor, why) &&
        h.Resolve("SQLDataSources", &library->data_sources, why) &&
        h.Resolve("SQLDisconnect", &library->disconnect, why) &&
        h.Resolve("SQLDriverConnect", &library->driver_connect, why) &&
        h.Resolve("SQLDrivers", &library->drivers, why) && h.Resolve("SQLEndTran", &library->end_tran, why) &&
        h.Resolve("SQLExecDirect", &library->exec_direct, why) &&
        h.Resolve("SQLExecute", &library->execute, why) && h.Resolve("SQLFetch", &library->fetch, why) &&
        h.Resolve("SQLFreeHandle", &library->free_handle, why) &&
        h.Resolve("SQLFreeStmt", &library->free_stmt, why) &&
        h.Resolve("SQLGetConnectAttr", &library->get_connect_attr, why) &&
        h.Resolve("SQLGetData", &library->get_data, why) &&
        h.Resolve("SQLGetDiagRec", &library->get_diag_rec, why) &&
        h.Resolve("SQLGetInfo", &library->get_info, why) &&
        h.Resolve("SQLNumResultCols", &library->num_result_cols, why) &&
        h.Resolve("SQLPrepare", &library->prepare, why) &&
        h.Resolve("SQLSetConnectAttr", &library->set_connect_attr, why) &&
        h.Resolve("SQLSetEnvAttr", &library->set_env_attr, why) &&
        h.Resolve("SQLSetStmtAttr", &library->set_stmt_attr, why) &&
        h.Resolve("SQLStatistics", &library->statistics, why) &&
        h.Resolve("SQLTables", &library->tables, why);
    if (!complete) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

OdbcLibrary::~OdbcLibrary() = default;

const OdbcLibrary* LoadOdbc(std::string* why) {
    const Loaded& loaded = ProcessOdbc();
    if (!loaded.library) {
        *why = loaded.why;
    }
    return loaded.library.get();
}

} // namespace engine
