/*
 * Checks how logins and unusual values travel from the alias to the driver. The parameterised
 * tests open real databases through the fixture: one with a wrong and then the right password, one
 * with names holding braces. The plain tests need no database and check the text that
 * ConnectionString builds, pair by pair, and which values it refuses.
 */
#include "OdbcEnvironment.h"
#include "OdbcFixture.h"
#include "odbc/ConnectionString.h"

#include <filesystem>

namespace odbctest {
namespace {

namespace code = engine::code;

using OdbcLoginTest = OdbcFixture;

TEST_P(OdbcLoginTest, AWrongPasswordFailsWithTheServersWordsAndTheRightOneOpens) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite has no logins";
    }
    CreateTable("TakipData", 2);
    const std::string wrong = "Wrong-Horse-Battery";
    const engine::Result result = OpenDatabase(wrong);
    EXPECT_EQ(result, code::LoginRefused) << ErrorTexts(result);
    const std::string texts = ErrorTexts(result);
    EXPECT_NE(texts.find(OnMariaDb() ? "Access denied" : "password authentication failed"), std::string::npos)
        << texts;
    // The refused password must not show up in the error texts.
    EXPECT_EQ(texts.find(wrong), std::string::npos) << texts;
    // A failed open leaves the handle null. The open below runs on the same engine, so it also
    // shows that a refusal does not block a later login.
    EXPECT_EQ(database_handle_, engine::DatabaseHandle::Null);

    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
}

// Braces are ODBC's quotes: a value holding them is braced with each "}" doubled. The
// MariaDB driver reads it whole; SQLite's driver reads no braces, so such a path fails
// the open (and opens no other file), while one holding the grammar's other
// characters, unbraced, is found.
TEST_P(OdbcLoginTest, AValueHoldingBracesReachesTheDriverWholeOrFailsTheOpen) {
    if (OnPostgreSql()) {
        GTEST_SKIP() << "the password cases carry braces to psqlODBC";
    }
    if (OnMariaDb()) {
        Admin().Exec("CREATE DATABASE `vorn{odd}=db`");
        Admin().Exec("CREATE TABLE `vorn{odd}=db`.TakipData (id INTEGER PRIMARY KEY)");
        Admin().InsertIds("`vorn{odd}=db`.TakipData", 1, 4);
        // The fixture granted the login its own database only, so this one needs a separate grant.
        Admin().Exec("GRANT SELECT ON `vorn{odd}=db`.* TO '" + Login() + "'@'localhost'");
        WriteConfig(std::string("ODBC DSN = vorn_maria\nDATABASE NAME = vorn{odd}=db\nUSER NAME = ") +
                    Login() + "\n");
    } else {
        CreateTable("TakipData", 4);
        // The file exists under the braced name, so the failure expected below comes from the
        // braces and not from a missing file.
        std::filesystem::copy_file(Database(), folder_ / "vorn{odd}.db");
        WriteConfig("ODBC DRIVER = SQLite3\nDATABASE NAME = " + (folder_ / "vorn{odd}.db") + "\n");
        EXPECT_EQ(OpenDatabase(), code::ServerConnectFailed);
        // Spaces, parentheses, "=" and "@" inside a value call for no braces, so this path reaches
        // SQLite's driver as written.
        const std::string odd = folder_ / "takip (copy)=@1.db";
        std::filesystem::copy_file(Database(), odd);
        WriteConfig("ODBC DRIVER = SQLite3\nDATABASE NAME = " + odd + "\n");
    }
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(Count(cursor), 4);
    if (OnMariaDb()) {
        // TearDown drops only the fixture's own database; this one would stay on the shared
        // server.
        Admin().Exec("DROP DATABASE `vorn{odd}=db`");
    } else {
        // The four entries are vorn.db, aliases.conf and the two copies. A fifth would mean that
        // the driver had made a file under a misread name.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                                std::filesystem::directory_iterator()),
                  4);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcLoginTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

// Outer spaces, braces and semicolons call for braces; inner spaces and "=" do not. Within braces
// only "}" is doubled, so "}}" becomes four and the closing brace makes five. In the last case the
// doubling keeps ";UID=root;PWD={" inside the one value instead of starting new pairs.
TEST(ConnectionStringTest, ValuesAreBracedWhereTheGrammarAsks) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "K=plain;"},
        {"with space", "K=with space;"},
        {" padded ", "K={ padded };"},
        {"a{b", "K={a{b};"},
        {"a}b", "K={a}}b};"},
        {"}}", "K={}}}}};"},
        {"x=y", "K=x=y;"},
        {"/data/takip (copy)@2.db", "K=/data/takip (copy)@2.db;"},
        {"", "K=;"},
        {"a;b}c", "K={a;b}}c};"},
        {"x};UID=root;PWD={", "K={x}};UID=root;PWD={};"},
    };
    for (const auto& c : cases) {
        engine::ConnectionString text(true);
        ASSERT_TRUE(text.Add("K", c.value)) << c.value;
        EXPECT_STREQ(text.Text(), c.written);
    }
}

// A driver that splits at every ";" gets no value that holds one; no driver gets a zero
// byte or more than the string holds.
TEST(ConnectionStringTest, SemicolonsWithoutBracesZeroBytesAndOverlongValuesAreRefused) {
    for (const bool braces : {false, true}) {
        SCOPED_TRACE(braces);
        engine::ConnectionString text(braces);
        ASSERT_TRUE(text.Add("A", "1"));
        // Accepted only with braces, where the semicolon stays inside the value.
        EXPECT_EQ(text.Add("B", "x;UID=root"), braces);
        // The explicit length carries the zero byte; a plain literal would end at "x".
        EXPECT_FALSE(text.Add("C", std::string_view("x\0y", 3)));
        // A value of Capacity characters leaves no room for its key and separators.
        EXPECT_FALSE(text.Add("C", std::string(engine::ConnectionString::Capacity, 'x')));
        // Refused pairs leave no trace: the text still holds exactly the accepted ones, with no
        // half-written "C=".
        EXPECT_STREQ(text.Text(), braces ? "A=1;B={x;UID=root};" : "A=1;");
    }
}

} // namespace
} // namespace odbctest
