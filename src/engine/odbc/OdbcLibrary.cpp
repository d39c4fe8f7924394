#include "odbc/OdbcLibrary.h"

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
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        *why = reason != nullptr ? reason : std::string(file) + ": cannot be loaded";
        return nullptr;
    }
    std::unique_ptr<OdbcLibrary> library(new OdbcLibrary(handle));
    const bool complete = Resolve(handle, "SQLAllocHandle", &library->alloc_handle, why) &&
                          Resolve(handle, "SQLCloseCursor", &library->close_cursor, why) &&
                          Resolve(handle, "SQLDisconnect", &library->disconnect, why) &&
                          Resolve(handle, "SQLDriverConnect", &library->driver_connect, why) &&
                          Resolve(handle, "SQLExecDirect", &library->exec_direct, why) &&
                          Resolve(handle, "SQLFetch", &library->fetch, why) &&
                          Resolve(handle, "SQLFreeHandle", &library->free_handle, why) &&
                          Resolve(handle, "SQLGetConnectAttr", &library->get_connect_attr, why) &&
                          Resolve(handle, "SQLGetData", &library->get_data, why) &&
                          Resolve(handle, "SQLGetDiagRec", &library->get_diag_rec, why) &&
                          Resolve(handle, "SQLGetInfo", &library->get_info, why) &&
                          Resolve(handle, "SQLNumResultCols", &library->num_result_cols, why) &&
                          Resolve(handle, "SQLSetConnectAttr", &library->set_connect_attr, why) &&
                          Resolve(handle, "SQLSetEnvAttr", &library->set_env_attr, why) &&
                          Resolve(handle, "SQLSetStmtAttr", &library->set_stmt_attr, why) &&
                          Resolve(handle, "SQLStatistics", &library->statistics, why) &&
                          Resolve(handle, "SQLTables", &library->tables, why);
    if (!complete) {
        *why = std::string(file) + ": " + *why;
        return nullptr;
    }
    return library;
}

OdbcLibrary::~OdbcLibrary() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

const OdbcLibrary* LoadOdbc(std::string* why) {
    const Loaded& loaded = ProcessOdbc();
    if (!loaded.library) {
        *why = loaded.why;
    }
    return loaded.library.get();
}

} // namespace engine
