#include "OdbcEnvironment.h"
#include "OdbcFixture.h"
#include "odbc/ConnectionString.h"

#include <filesystem>

namespace odbctest {
namespace {

namespace code = engine::code;

using OdbcLoginTest = OdbcFixture;

TEST_P(OdbcLoginTest, AWrongPasswordFailsWithTheServersWordsAndTheRightOneOpens) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "SQLite has no logins";
    }
    CreateTable("TakipData", 2);
    const std::string wrong = "Wrong-Horse-Battery";
    const engine::Result result = OpenDatabase(wrong);
    EXPECT_EQ(result, code::LoginRefused);
    const std::string texts = ErrorTexts(result);
    EXPECT_NE(texts.find("Access denied"), std::string::npos) << texts;
    EXPECT_EQ(texts.find(wrong), std::string::npos) << texts;
    EXPECT_EQ(database_handle_, engine::DatabaseHandle::Null);

    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
}

// Every value from the alias or the login goes into the connection string: one that
// holds ";" could add an attribute of its own (another user, another database file), so
// it is refused before anything is sent, and the error names the parameter.
TEST_P(OdbcLoginTest, AValueHoldingASemicolonCannotAddAnAttribute) {
    CreateTable("TakipData", 2);
    const std::string other = folder_ / "other.db";
    // The alias's lines without its DATABASE NAME, which some cases give themselves.
    const std::string reach = OnMariaDb() ? std::string("ODBC DSN = ") + OdbcEnvironment::MariaDsn +
                                                "\nUSER NAME = " + Login() + "\n"
                                          : std::string("ODBC DRIVER = SQLite3\n");
    const struct {
        std::string lines;
        const char* named;
    } cases[] = {
        {reach + "DATABASE NAME = " + Database() + ";UID=root\n", "DATABASE NAME"},
        {reach + "DATABASE NAME = " + Database() + "};DATABASE={" + other + "\n", "DATABASE NAME"},
        {AliasLines() + "SCHEMA NAME = x;PWD=\n", "SCHEMA NAME"},
        {AliasLines() + "SERVER NAME = localhost;SOCKET=/tmp/elsewhere\n", "SERVER NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteConfig(c.lines);
        const engine::Result result = OpenDatabase();
        EXPECT_EQ(result, code::InvalidParameter) << ErrorTexts(result);
        EXPECT_NE(ErrorTexts(result).find(c.named), std::string::npos) << ErrorTexts(result);
    }
    EXPECT_FALSE(std::filesystem::exists(other));
    if (OnMariaDb()) {
        WriteAlias();
        EXPECT_EQ(engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                        engine::ShareMode::Shared, "root;UID=root", Password(),
                                        &database_handle_),
                  code::InvalidParameter);
        EXPECT_EQ(engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                        engine::ShareMode::Shared, Login(), Password() + ";UID=root",
                                        &database_handle_),
                  code::InvalidParameter);
    }
}

// Braces are ODBC's quotes: a value holding them is braced with each "}" doubled. The
// MariaDB driver reads it whole; SQLite's driver reads no braces, so such a path fails
// the open (and opens no other file), while one holding the grammar's other
// characters, unbraced, is found.
TEST_P(OdbcLoginTest, AValueHoldingBracesReachesTheDriverWholeOrFailsTheOpen) {
    if (OnMariaDb()) {
        Admin().Exec("CREATE DATABASE `vorn{odd}=db`");
        Admin().Exec("CREATE TABLE `vorn{odd}=db`.TakipData (id INTEGER PRIMARY KEY)");
        Admin().InsertIds("`vorn{odd}=db`.TakipData", 1, 4);
        Admin().Exec("GRANT SELECT ON `vorn{odd}=db`.* TO '" + Login() + "'@'localhost'");
        WriteConfig(std::string("ODBC DSN = vorn_maria\nDATABASE NAME = vorn{odd}=db\nUSER NAME = ") +
                    Login() + "\n");
    } else {
        CreateTable("TakipData", 4);
        std::filesystem::copy_file(Database(), folder_ / "vorn{odd}.db");
        WriteConfig("ODBC DRIVER = SQLite3\nDATABASE NAME = " + (folder_ / "vorn{odd}.db") + "\n");
        EXPECT_EQ(OpenDatabase(), code::ServerConnectFailed);
        const std::string odd = folder_ / "takip (copy)=@1.db";
        std::filesystem::copy_file(Database(), odd);
        WriteConfig("ODBC DRIVER = SQLite3\nDATABASE NAME = " + odd + "\n");
    }
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(Count(cursor), 4);
    if (OnMariaDb()) {
        Admin().Exec("DROP DATABASE `vorn{odd}=db`");
    } else {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                                std::filesystem::directory_iterator()),
                  4);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcLoginTest, ::testing::Values(Backend::MariaDB, Backend::SQLite),
                         BackendName);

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
    };
    for (const auto& c : cases) {
        engine::ConnectionString text;
        ASSERT_TRUE(text.Add("K", c.value)) << c.value;
        EXPECT_STREQ(text.Text(), c.written);
    }
}

TEST(ConnectionStringTest, SemicolonsZeroBytesAndOverlongValuesAreRefused) {
    engine::ConnectionString text;
    ASSERT_TRUE(text.Add("A", "1"));
    EXPECT_FALSE(text.Add("B", "x;UID=root"));
    EXPECT_FALSE(text.Add("B", std::string_view("x\0y", 3)));
    EXPECT_FALSE(text.Add("B", std::string(engine::ConnectionString::Capacity, 'x')));
    EXPECT_STREQ(text.Text(), "A=1;");
}

} // namespace
} // namespace odbctest
