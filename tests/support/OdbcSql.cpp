#include "OdbcSql.h"

#include <algorithm>
#include <array>
#include <sqlext.h>
#include <stdexcept>

namespace odbctest {

namespace {

SQLCHAR* Text(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

} // namespace

OdbcSql::OdbcSql(const std::string& connection) {
    if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_)) ||
        !SQL_SUCCEEDED(::SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
        throw std::runtime_error("the ODBC driver manager cannot make a connection");
    }
    if (!SQL_SUCCEEDED(::SQLDriverConnect(connection_, nullptr, Text(connection), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT))) {
        Fail(SQL_HANDLE_DBC, connection_, "cannot connect with " + connection);
    }
    connected_ = true;
}

OdbcSql::~OdbcSql() {
    if (connected_) {
        ::SQLDisconnect(connection_);
    }
    if (connection_ != SQL_NULL_HANDLE) {
        ::SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_ != SQL_NULL_HANDLE) {
        ::SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    }
}

void OdbcSql::Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) const {
    std::string text = what;
    std::array<SQLCHAR, 6> state{};
    std::array<SQLCHAR, 1024> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;
         SQL_SUCCEEDED(::SQLGetDiagRec(type, handle, record, state.data(), &native, message.data(),
                                       static_cast<SQLSMALLINT>(message.size()), &length));
         ++record) {
        text += std::string(": [") + reinterpret_cast<const char*>(state.data()) + "] " +
                reinterpret_cast<const char*>(message.data());
    }
    throw std::runtime_error(text);
}

// One statement of the session, freed however the test's call ends.
class OdbcSql::Statement {
public:
    explicit Statement(const OdbcSql& session) : session_(session) {
        if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_STMT, session.connection_, &handle_))) {
            session.Fail(SQL_HANDLE_DBC, session.connection_, "cannot make a statement");
        }
    }
    ~Statement() { ::SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Throws with the statement's diagnostics unless `ok`.
    void Check(bool ok, const std::string& sql) const {
        if (!ok) {
            session_.Fail(SQL_HANDLE_STMT, handle_, sql);
        }
    }
    SQLHANDLE Get() const { return handle_; }

private:
    const OdbcSql& session_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

void OdbcSql::Exec(const std::string& sql) {
    const Statement statement(*this);
    const SQLRETURN returned = ::SQLExecDirect(statement.Get(), Text(sql), SQL_NTS);
    statement.Check(SQL_SUCCEEDED(returned) || returned == SQL_NO_DATA, sql);
}

std::int64_t OdbcSql::Number(const std::string& sql) {
    const Statement statement(*this);
    SQLBIGINT value = 0;
    SQLLEN size = 0;
    statement.Check(
        SQL_SUCCEEDED(::SQLExecDirect(statement.Get(), Text(sql), SQL_NTS)) &&
            SQL_SUCCEEDED(::SQLFetch(statement.Get())) &&
            SQL_SUCCEEDED(::SQLGetData(statement.Get(), 1, SQL_C_SBIGINT, &value, sizeof value, &size)) &&
            size != SQL_NULL_DATA,
        sql);
    return value;
}

void OdbcSql::InsertIds(const std::string& table, std::int64_t first, std::int64_t rows) {
    constexpr std::int64_t Batch = 1000;
    for (std::int64_t start = first; start < first + rows; start += Batch) {
        std::string sql = "INSERT INTO " + table + " VALUES ";
        const std::int64_t end = std::min(first + rows, start + Batch);
        for (std::int64_t id = start; id < end; ++id) {
            sql += (id == start ? "(" : ",(") + std::to_string(id) + ")";
        }
        Exec(sql);
    }
}

} // namespace odbctest
