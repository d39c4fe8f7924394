#pragma once

#include "SharedLibrary.h"

#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string>

namespace engine {

// unixODBC's driver manager, taken at run time instead of linked, so that a program that
// never opens an ODBC alias never loads it or the drivers it brings. The fields are named
// after the functions without "SQL".
class OdbcLibrary {
public:
    // The library of that file name with every function below, or null with the reason in
    // `why` (the file is missing, or lacks one of the functions, which is named).
    static std::unique_ptr<OdbcLibrary> Open(const char* file, std::string* why);

    // One without a library, whose functions the caller fills in (a test's, say).
    OdbcLibrary() = default;
    ~OdbcLibrary();
    OdbcLibrary(const OdbcLibrary&) = delete;
    OdbcLibrary& operator=(const OdbcLibrary&) = delete;

    decltype(&::SQLAllocHandle) alloc_handle = nullptr;
    decltype(&::SQLBindParameter) bind_parameter = nullptr;
    decltype(&::SQLCancel) cancel = nullptr;
    decltype(&::SQLCloseCursor) close_cursor = nullptr;
    decltype(&::SQLDataSources) data_sources = nullptr;
    decltype(&::SQLDisconnect) disconnect = nullptr;
    decltype(&::SQLDriverConnect) driver_connect = nullptr;
    decltype(&::SQLDrivers) drivers = nullptr;
    decltype(&::SQLEndTran) end_tran = nullptr;
    decltype(&::SQLExecDirect) exec_direct = nullptr;
    decltype(&::SQLExecute) execute = nullptr;
    decltype(&::SQLFetch) fetch = nullptr;
    decltype(&::SQLFreeHandle) free_handle = nullptr;
    decltype(&::SQLFreeStmt) free_stmt = nullptr;
    decltype(&::SQLGetConnectAttr) get_connect_attr = nullptr;
    decltype(&::SQLGetData) get_data = nullptr;
    decltype(&::SQLGetDiagRec) get_diag_rec = nullptr;
    decltype(&::SQLGetInfo) get_info = nullptr;
    decltype(&::SQLNumResultCols) num_result_cols = nullptr;
    decltype(&::SQLPrepare) prepare = nullptr;
    decltype(&::SQLSetConnectAttr) set_connect_attr = nullptr;
    decltype(&::SQLSetEnvAttr) set_env_attr = nullptr;
    decltype(&::SQLSetStmtAttr) set_stmt_attr = nullptr;
    decltype(&::SQLStatistics) statistics = nullptr;
    decltype(&::SQLTables) tables = nullptr;

private:
    explicit OdbcLibrary(std::unique_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    std::unique_ptr<SharedLibrary> library_;
};

// The process's driver manager ("libodbc.so.2"), loaded on the first call, which says in
// `why` why it cannot be had; later calls give the same answer without trying again. It
// is never unloaded: drivers it loaded may still have threads of their own.
const OdbcLibrary* LoadOdbc(std::string* why);

} // namespace engine
