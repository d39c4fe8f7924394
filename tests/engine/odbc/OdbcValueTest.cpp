#include "OdbcEnvironment.h"
#include "OdbcFixture.h"

#include <filesystem>

namespace odbctest {
namespace {

namespace code = engine::code;

using OdbcValueTest = OdbcFixture;

// A ";" in a value could add an attribute of its own to the connection (another user,
// another database file). Where the driver reads braces (MariaDB's, psqlODBC) the value
// is braced and reaches the driver whole: a database or server of that odd name, which
// does not exist, so the open fails and nobody logs in as root. SQLite's driver splits at
// every ";", braces or not, so there the value is refused, naming the parameter and why.
// ODBC DSN and ODBC DRIVER name entries of odbc.ini and odbcinst.ini and are refused for
// every driver.
TEST_P(OdbcValueTest, ASemicolonReachesTheDriverWholeOrIsRefused) {
    CreateTable("TakipData", 2);
    const std::string other = folder_ / "other.db";
    // The alias's lines without its DATABASE NAME, which the cases give themselves.
    const std::string reach = OnServer()
                                  ? std::string("ODBC DSN = ") +
                                        (OnMariaDb() ? OdbcEnvironment::MariaDsn : OdbcEnvironment::PgDsn) +
                                        "\nUSER NAME = " + Login() + "\n"
                                  : std::string("ODBC DRIVER = SQLite3\n");
    const engine::Result carried = OnServer() ? code::ServerConnectFailed : code::InvalidParameter;
    struct Case {
        std::string lines;
        engine::Result expected;
        const char* named;
    };
    const Case cases[] = {
        {reach + "DATABASE NAME = " + Database() + ";UID=root\n", carried, "DATABASE NAME"},
        {reach + "DATABASE NAME = " + Database() + "};DATABASE={" + other + "\n", carried, "DATABASE NAME"},
        {"ODBC DSN = " + std::string(OdbcEnvironment::MariaDsn) + ";UID=root\nDATABASE NAME = " + Database() +
             "\n",
         code::InvalidParameter, "ODBC DSN"},
        {"ODBC DRIVER = SQLite3;DATABASE=" + other + "\n", code::InvalidParameter, "ODBC DRIVER"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (!OnServer()) {
        all.push_back(
            {AliasLines() + "SERVER NAME = localhost;DATABASE=" + other + "\n", carried, "SERVER NAME"});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.lines);
        WriteConfig(c.lines);
        const engine::Result result = OpenDatabase();
        const std::string texts = ErrorTexts(result);
        EXPECT_EQ(result, c.expected) << texts;
        if (c.expected == code::InvalidParameter) {
            EXPECT_NE(texts.find(c.named), std::string::npos) << texts;
            EXPECT_NE(texts.find(c.named == std::string("ODBC DSN") || c.named == std::string("ODBC DRIVER")
                                     ? "would add a setting"
                                     : "splits its settings at every ';'"),
                      std::string::npos)
                << texts;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(other));
    // The login's values go the same way.
    if (OnServer()) {
        WriteAlias();
        EXPECT_EQ(engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                        engine::ShareMode::Shared, "root;UID=root", Password(),
                                        &database_handle_),
                  code::LoginRefused);
        EXPECT_EQ(engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                        engine::ShareMode::Shared, Login(), Password() + ";UID=root",
                                        &database_handle_),
                  code::LoginRefused);
    }
}

// The schema is never part of the connection string: a ";" in it is a schema's name.
TEST_P(OdbcValueTest, ASemicolonInTheSchemaIsAName) {
    CreateTable("TakipData", 2);
    WriteAlias("SCHEMA NAME = x;PWD=\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    EXPECT_EQ(Open("TakipData", &cursor), code::TableNotFound) << ErrorTexts(code::TableNotFound);
}

// A password that holds ";" or braces, in braces, reaches the server whole and logs in.
TEST_P(OdbcValueTest, APasswordHoldingASemicolonLogsIn) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite has no logins";
    }
    CreateTable("TakipData", 2);
    for (const std::string password : {"semi;colon", "x};UID=root;PWD={", "{a;b}", "a;b=c;;"}) {
        SCOPED_TRACE(password);
        std::string literal;
        for (const char c : password) {
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        }
        if (OnMariaDb()) {
            Admin().Exec("ALTER USER '" + Login() + "'@'localhost' IDENTIFIED BY '" + literal + "'");
        } else {
            Admin().Exec("ALTER ROLE " + Login() + " PASSWORD '" + literal + "'");
        }
        WriteAlias();
        ASSERT_EQ(OpenDatabase(password), code::Ok) << ErrorTexts(code::Ok);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
        EXPECT_EQ(Count(cursor), 2);
        WriteAlias();
        EXPECT_EQ(OpenDatabase(password + "x"), code::LoginRefused);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcValueTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace odbctest
