#pragma once

#include "BothCounts.h"
#include "OdbcSql.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "engine/Engine.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace odbctest {

// The databases the driver is tried on: MariaDB and PostgreSQL (through psqlODBC)
// servers, and SQLite files.
enum class Backend { MariaDB, SQLite, PostgreSQL };

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// A database of its own for each test and a started engine whose alias "Vorn2002" names
// it with TYPE ODBC. On MariaDB and PostgreSQL: a database on the program's server,
// reached through the data source "vorn_maria" or "vorn_pg", and a login of its own that
// may read it with Password(). On SQLite: a file in the test's folder, reached without a
// data source.
class OdbcFixture : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool OnMariaDb() const { return GetParam() == Backend::MariaDB; }
    bool OnPostgreSql() const { return GetParam() == Backend::PostgreSQL; }
    // A server with logins, rather than a file.
    bool OnServer() const { return GetParam() != Backend::SQLite; }

    // `name` as the backend's quoted identifier, its case kept.
    std::string Quoted(const std::string& name) const;

    // The alias's lines that reach the database, with "USER NAME" on a server.
    std::string AliasLines() const;
    // Writes the alias (AliasLines and `extra`) and starts the engine anew to read it.
    void WriteAlias(const std::string& extra = {}) { WriteConfig(AliasLines() + extra); }
    void WriteConfig(const std::string& lines);

    // Opens "Vorn2002" with the login and `password` (not given to SQLite); the engine's code.
    engine::Result OpenDatabase(const std::string& password);
    engine::Result OpenDatabase() { return OpenDatabase(Password()); }
    engine::Result Open(const std::string& table, engine::CursorHandle* cursor);

    BothCounts CountBoth(engine::CursorHandle cursor) { return BothCounts::Of(*engine_, cursor); }
    // What the table components do: the exact count, else the plain one, else -1.
    std::int32_t Count(engine::CursorHandle cursor);
    // Counts until the count is `expected` or `within` has passed; the last count.
    std::int32_t CountUntil(engine::CursorHandle cursor, std::int32_t expected, std::chrono::seconds within);

    // The texts of the code and of every entry of the error stack, joined by " | ".
    std::string ErrorTexts(engine::Result result);

    // A session of another program on the test's database, with every right.
    OdbcSql& Admin() { return *admin_; }
    std::unique_ptr<OdbcSql> NewSession() const;
    // Makes a table with one integer key column and `rows` rows. The name is the
    // statement's as written: unquoted, PostgreSQL keeps it in small letters.
    void CreateTable(const std::string& name, std::int64_t rows);

    const std::string& Database() const { return database_; }
    const std::string& Login() const { return login_; }
    static std::string Password() { return "Lantern-Quartz-7142"; }

    TempFolder folder_;
    ScopedEnv env_;
    std::unique_ptr<engine::Engine> engine_ = engine::CreateEngineFor("VornChart");
    engine::DatabaseHandle database_handle_ = engine::DatabaseHandle::Null;

private:
    std::string AdminConnection() const;

    std::string database_;
    std::string login_;
    std::unique_ptr<OdbcSql> admin_;
    bool started_ = false;
};

} // namespace odbctest
