#pragma once

#include <cstdint>
#include <sql.h>
#include <string>

namespace odbctest {

// A plain ODBC session of a test's own, linked to the driver manager directly: the other
// program that fills, locks and reads the databases the engine watches. Every failure
// throws std::runtime_error with the driver's diagnostics.
class OdbcSql {
public:
    explicit OdbcSql(const std::string& connection);
    ~OdbcSql();
    OdbcSql(const OdbcSql&) = delete;
    OdbcSql& operator=(const OdbcSql&) = delete;

    // Runs one statement, reading and dropping whatever it answers.
    void Exec(const std::string& sql);
    // The first column of the first row of the answer, as a number.
    std::int64_t Number(const std::string& sql);

    // Inserts `rows` rows with ids from `first` into a table with one integer column,
    // in one statement per thousand rows.
    void InsertIds(const std::string& table, std::int64_t first, std::int64_t rows);

private:
    class Statement;
    [[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) const;

    SQLHANDLE environment_ = SQL_NULL_HANDLE;
    SQLHANDLE connection_ = SQL_NULL_HANDLE;
    bool connected_ = false;
};

} // namespace odbctest
