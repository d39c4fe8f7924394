/*
 * Gives each test a database and, on a server, a login of its own, then starts an engine whose
 * alias file leads there. SetUp makes these through administrator sessions and ends in
 * WriteConfig, which restarts the engine on the new alias file. OpenDatabase then fills the handle
 * that Open passes on, and the counting helpers work on the cursor from Open. TearDown ends the
 * engine and the standing session before it drops what SetUp made.
 */
#include "OdbcFixture.h"

#include "EngineAnswers.h"
#include "ErrorTexts.h"
#include "MariaDbServer.h"
#include "OdbcEnvironment.h"

#include <thread>

namespace odbctest {

namespace code = engine::code;

// GoogleTest builds test names from this and accepts only letters, digits and underscores, each
// name unique within the suite.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    switch (info.param) {
    case Backend::MariaDB:
        return "MariaDB";
    case Backend::SQLite:
        return "SQLite";
    case Backend::PostgreSQL:
        return "PostgreSQL";
    }
    return "unknown";
}

void OdbcFixture::SetUp() {
    // Shared by every test in the process, so two tests on one server get different names, such as
    // vorn_test_1 and vorn_test_2.
    static int made = 0;
    ++made;
    if (OnMariaDb()) {
        database_ = "vorn_test_" + std::to_string(made);
        login_ = "reader_" + std::to_string(made);
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("CREATE DATABASE " + database_);
        server.Exec("CREATE USER '" + login_ + "'@'localhost' IDENTIFIED BY '" + Password() + "'");
        server.Exec("GRANT SELECT ON " + database_ + ".* TO '" + login_ + "'@'localhost'");
    } else if (OnPostgreSql()) {
        database_ = "vorn_test_" + std::to_string(made);
        login_ = "reader_" + std::to_string(made);
        OdbcSql server(OdbcEnvironment::PgAdminConnection("postgres"));
        server.Exec("CREATE DATABASE " + database_);
        server.Exec("CREATE ROLE " + login_ + " LOGIN PASSWORD '" + Password() + "'");
        // Schema grants and default privileges apply to the connected database, so they need a
        // session on the new one.
        OdbcSql admin(OdbcEnvironment::PgAdminConnection(database_));
        // New tables are readable by the login unless a test takes that away.
        admin.Exec("GRANT USAGE ON SCHEMA public TO " + login_);
        // Covers only tables created later, by the role that runs it; admin_ connects with the
        // same string and so creates tables as that role.
        admin.Exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO " + login_);
    } else {
        database_ = folder_ / "vorn.db";
    }
    // The database has to exist by now, and the variable below has to be set before WriteAlias
    // starts the engine.
    admin_ = std::make_unique<OdbcSql>(AdminConnection());
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
    WriteAlias();
}

void OdbcFixture::TearDown() {
    if (started_) {
        engine_->Exit();
    }
    admin_.reset();
    // A test may have left the server stopped, and then there is nothing to connect to.
    if (OnMariaDb() && OdbcEnvironment::Server().Running()) {
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("DROP DATABASE " + database_);
        server.Exec("DROP USER '" + login_ + "'@'localhost'");
    }
    if (OnPostgreSql() && OdbcEnvironment::Cluster().Running()) {
        OdbcSql server(OdbcEnvironment::PgAdminConnection("postgres"));
        // PostgreSQL refuses to drop a database with open sessions unless forced. The role goes
        // last, because it cannot be dropped while the database still holds privileges granted to
        // it.
        server.Exec("DROP DATABASE " + database_ + " WITH (FORCE)");
        server.Exec("DROP ROLE " + login_);
    }
}

// A quote inside the name is doubled: a"b becomes "a""b" on SQLite and PostgreSQL, while MariaDB's
// backticks leave it as `a"b`.
std::string OdbcFixture::Quoted(const std::string& name) const {
    const char quote = OnMariaDb() ? '`' : '"';
    std::string quoted(1, quote);
    for (const char c : name) {
        quoted += c;
        if (c == quote) {
            quoted += c;
        }
    }
    return quoted + quote;
}

std::string OdbcFixture::AdminConnection() const {
    if (OnMariaDb()) {
        return OdbcEnvironment::Server().AdminConnection() + "DATABASE=" + database_ + ";";
    }
    if (OnPostgreSql()) {
        return OdbcEnvironment::PgAdminConnection(database_);
    }
    return "DRIVER=" + OdbcDriverLibrary("libsqlite3odbc.so") + ";DATABASE=" + database_ + ";";
}

std::unique_ptr<OdbcSql> OdbcFixture::NewSession() const {
    return std::make_unique<OdbcSql>(AdminConnection());
}

std::string OdbcFixture::AliasLines() const {
    if (OnServer()) {
        return std::string("ODBC DSN = ") +
               (OnMariaDb() ? OdbcEnvironment::MariaDsn : OdbcEnvironment::PgDsn) +
               "\nDATABASE NAME = " + database_ + "\nUSER NAME = " + login_ + "\n";
    }
    return "ODBC DRIVER = SQLite3\nDATABASE NAME = " + database_ + "\n";
}

void OdbcFixture::WriteConfig(const std::string& lines) {
    folder_.Write("aliases.conf", "[Vorn2002]\nTYPE = ODBC\n" + lines);
    // Exit is called only after a successful Start, here as in TearDown.
    if (started_) {
        engine_->Exit();
    }
    started_ = engine_->Start(engine::InterfaceVersion, engine::Environment{}) == code::Ok;
    ASSERT_TRUE(started_);
    database_handle_ = engine::DatabaseHandle::Null;
}

engine::Result OdbcFixture::OpenDatabase(const std::string& password) {
    return engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                 OnServer() ? login_ : std::string(), OnServer() ? password : std::string(),
                                 &database_handle_);
}

engine::Result OdbcFixture::Open(const std::string& table, engine::CursorHandle* cursor) {
    engine::OpenTableArgs args;
    args.database = database_handle_;
    args.table_name = table;
    return engine_->OpenTable(args, cursor);
}

std::int32_t OdbcFixture::Count(engine::CursorHandle cursor) {
    return engineanswers::ComponentCount(*engine_, cursor);
}

// Counts at least once, even when `within` is zero, and may overrun the deadline by one pause and
// one count.
std::int32_t OdbcFixture::CountUntil(engine::CursorHandle cursor, std::int32_t expected,
                                     std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::int32_t count = Count(cursor);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        count = Count(cursor);
    }
    return count;
}

std::string OdbcFixture::ErrorTexts(engine::Result result) {
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    return ::ErrorTexts(*engine_, result, " | ");
}

void OdbcFixture::CreateTable(const std::string& name, std::int64_t rows) {
    // Ids start at 1, so a test that adds rows later has to begin past `rows` to keep the key
    // unique.
    admin_->Exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY)");
    admin_->InsertIds(name, 1, rows);
}

} // namespace odbctest
