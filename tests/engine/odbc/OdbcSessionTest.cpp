#include "OdbcEnvironment.h"
#include "OdbcFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace odbctest {
namespace {

namespace code = engine::code;

// What a server session of the engine's is: never in a transaction between counts,
// read-only on the server, and never logged by the driver.
class OdbcSessionTest : public OdbcFixture {
protected:
    // The alias's lines through the server's data source that begins a transaction.
    std::string InTransactionLines() const {
        return std::string("ODBC DSN = ") +
               (OnMariaDb() ? OdbcEnvironment::MariaInTransactionDsn : OdbcEnvironment::PgInTransactionDsn) +
               "\nDATABASE NAME = " + Database() + "\nUSER NAME = " + Login() + "\n";
    }
};

// A data source that begins a transaction as its session starts: every count would
// otherwise show the rows of that first snapshot, and on PostgreSQL the session would
// hold back the server's vacuum. The transaction is ended when the connection is made:
// each count sees the rows that others committed since, and between counts the session
// holds no snapshot.
TEST_P(OdbcSessionTest, ADataSourceThatBeginsATransactionCountsWhatIsCommitted) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite's data sources begin no transaction";
    }
    CreateTable("TakipData", 1);
    WriteConfig(InTransactionLines());
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
    for (std::int32_t rows = 1; rows <= 6; rows += 5) {
        SCOPED_TRACE(rows);
        std::int32_t count = -1;
        ASSERT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok) << ErrorTexts(code::Ok);
        EXPECT_EQ(count, rows);
        if (OnPostgreSql()) {
            EXPECT_EQ(Admin().Number("SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE usename = '" +
                                     Login() + "' AND (backend_xmin IS NOT NULL OR state <> 'idle')"),
                      0);
        } else {
            EXPECT_EQ(Admin().Number("SELECT count(*) FROM information_schema.innodb_trx t JOIN "
                                     "information_schema.processlist p ON p.id = t.trx_mysql_thread_id "
                                     "WHERE p.user = '" +
                                     Login() + "'"),
                      0);
        }
        NewSession()->InsertIds("TakipData", 100 + rows, 5);
    }
}

// The session is read-only on the server: a view whose function writes cannot write
// through a count, which fails with the server's words, and the table stays empty.
TEST_P(OdbcSessionTest, TheSessionIsReadOnlyOnTheServer) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite has no sessions of its own";
    }
    Admin().Exec("CREATE TABLE written (id INTEGER)");
    if (OnPostgreSql()) {
        Admin().Exec("CREATE FUNCTION writes() RETURNS SETOF integer LANGUAGE plpgsql VOLATILE AS "
                     "'BEGIN INSERT INTO written VALUES (1); RETURN NEXT 1; END'");
        Admin().Exec("GRANT INSERT ON written TO " + Login());
        Admin().Exec("CREATE VIEW writing AS SELECT * FROM writes()");
    } else {
        Admin().Exec("CREATE FUNCTION writes() RETURNS INTEGER MODIFIES SQL DATA SQL SECURITY INVOKER "
                     "BEGIN INSERT INTO written VALUES (1); RETURN 1; END");
        Admin().Exec("GRANT INSERT ON " + Database() + ".written TO '" + Login() + "'@'localhost'");
        Admin().Exec("GRANT EXECUTE ON " + Database() + ".* TO '" + Login() + "'@'localhost'");
        Admin().Exec("CREATE SQL SECURITY INVOKER VIEW writing AS SELECT writes() AS id");
    }
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    const engine::Result opened = Open("writing", &cursor);
    if (opened == code::Ok) {
        std::int32_t count = -1;
        const engine::Result counted = engine_->GetExactRecordCount(cursor, &count);
        EXPECT_EQ(counted, code::ServerRejected) << ErrorTexts(counted);
        EXPECT_NE(ErrorTexts(counted).find("read"), std::string::npos) << ErrorTexts(counted);
    } else {
        // The open's probe reads the view and is refused the same way.
        EXPECT_EQ(opened, code::ServerRejected) << ErrorTexts(opened);
    }
    EXPECT_EQ(Admin().Number("SELECT count(*) FROM written"), 0);
}

std::string FolderText(const std::string& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

// psqlODBC's logs, which Debian's odbcinst.ini turns on and a data source may too, would
// write the password and every statement to a file in /tmp that anyone may read (here in
// a folder of the tests'). The engine's connections turn them off: its log holds
// neither, where a connection of the same data source without that writes both.
TEST_P(OdbcSessionTest, PsqlOdbcWritesNoLogOfTheEnginesSessions) {
    if (!OnPostgreSql()) {
        GTEST_SKIP() << "psqlODBC's logs";
    }
    CreateTable("TakipData", 2);
    const std::string marker = "Marker-Lantern-0451";
    Admin().Exec("ALTER ROLE " + Login() + " PASSWORD '" + marker + "'");
    ASSERT_EQ(OpenDatabase(marker), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(Count(cursor), 2);
    engine_->Exit();
    WriteAlias();
    std::string logged = FolderText(OdbcEnvironment::PsqlLogFolder());
    EXPECT_EQ(logged.find(marker), std::string::npos);
    EXPECT_EQ(logged.find("COUNT(*)"), std::string::npos);
    EXPECT_EQ(logged.find(Login()), std::string::npos);

    // The same data source as another program would use it, for the logs' sake.
    OdbcSql(std::string("DSN=") + OdbcEnvironment::PgDsn + ";DATABASE=" + Database() + ";UID=" + Login() +
            ";PWD=" + marker + ";")
        .Exec("SELECT COUNT(*) FROM takipdata");
    logged = FolderText(OdbcEnvironment::PsqlLogFolder());
    EXPECT_NE(logged.find(marker), std::string::npos)
        << "the data source does not log: the test shows nothing";
    for (const auto& entry : std::filesystem::directory_iterator(OdbcEnvironment::PsqlLogFolder())) {
        std::filesystem::remove(entry.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcSessionTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace odbctest
