#include "OdbcEnvironment.h"
#include "OdbcSql.h"
#include "ServerLoginFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"
#include "tables/EDatabaseError.h"

#include <unistd.h>

namespace tables::test {
namespace {

using odbctest::OdbcEnvironment;
using odbctest::OdbcSql;

const std::string RightPassword = "Lantern-Quartz-7142";
const std::string WrongPassword = "Wrong-Basalt-9931";

// The login prompt over an ODBC alias on the program's MariaDB server whose "USER NAME"
// is a login that gets in with RightPassword.
class OdbcLoginPromptTest : public ServerLoginFixture {
protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        database_ = "tables_test_" + std::to_string(made);
        const std::string login = "clerk_" + std::to_string(made);
        {
            OdbcSql server(OdbcEnvironment::Server().AdminConnection());
            server.Exec("CREATE DATABASE " + database_);
            server.Exec("CREATE USER '" + login + "'@'localhost' IDENTIFIED BY '" + RightPassword + "'");
            server.Exec("GRANT SELECT ON " + database_ + ".* TO '" + login + "'@'localhost'");
            server.Exec("CREATE TABLE " + database_ + ".TakipData (id INTEGER)");
            server.Exec("INSERT INTO " + database_ + ".TakipData VALUES (1), (2), (3)");
            server.Exec("CREATE TABLE " + database_ + ".TakipData2 (id INTEGER)");
        }
        Begin(std::string("TYPE = ODBC\nODBC DSN = ") + OdbcEnvironment::MariaDsn +
                  "\nDATABASE NAME = " + database_ + "\n",
              login);
    }

    void TearDown() override {
        ServerLoginFixture::TearDown();
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("DROP DATABASE " + database_);
        server.Exec("DROP USER '" + login_ + "'@'localhost'");
    }

private:
    std::string database_;
};

TEST_F(OdbcLoginPromptTest, TheRightPasswordOpensEveryTableWithOneLogin) {
    Answer(true, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table1.Open();
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 1);
    EXPECT_EQ(table1.RecordCount(), 3);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(OdbcLoginPromptTest, AWrongPasswordFailsWithTheServersWordsAndTheNextTableAsksAgain) {
    Answer(true, WrongPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::ServerConnectFailed);
    EXPECT_NE(error->Message().find("Access denied for user '" + login_ + "'"), std::string::npos)
        << error->Message();
    EXPECT_EQ(error->Message().find(WrongPassword), std::string::npos);

    Answer(true, RightPassword);
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 2);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(OdbcLoginPromptTest, CancelCannotConnect) {
    Answer(false, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot connect to database 'Vorn2002'");
    EXPECT_FALSE(table1.Active());
}

TEST_F(OdbcLoginPromptTest, TheUserNameTypedAtThePromptLogsIn) {
    // The server's root logs in over its socket without a password; the alias's login
    // would need one.
    Answer(true, "", "root");
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(table1.RecordCount(), 3);
}

TEST_F(OdbcLoginPromptTest, WithoutUserNameNoPromptAndTheDataSourcesOwnLogin) {
    // The driver then logs in as the program's own user, root here, as MariaDB's
    // clients do.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root has a login of the same name on the test server";
    }
    WriteAlias({});
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(prompts->login_prompts, 0);
    EXPECT_EQ(table1.RecordCount(), 3);
}

} // namespace
} // namespace tables::test
