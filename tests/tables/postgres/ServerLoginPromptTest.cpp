#include "ClusterEnvironment.h"
#include "PgSql.h"
#include "ServerLoginFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"
#include "tables/EDatabaseError.h"

#include <cstdlib>

namespace tables::test {
namespace {

using pgtest::ClusterEnvironment;
using pgtest::PgCluster;
using pgtest::PgSql;

const std::string RightPassword = "Lantern-Quartz-7142";
const std::string WrongPassword = "Wrong-Basalt-9931";

// The login prompt over a PostgreSQL alias whose "USER NAME" is a role that logs in with
// RightPassword.
class ServerLoginPromptTest : public ServerLoginFixture {
protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        const std::string database = "tables_test_" + std::to_string(made);
        const std::string role = "clerk_" + std::to_string(made);
        PgCluster& cluster = ClusterEnvironment::Cluster();
        {
            PgSql server(cluster, "postgres");
            server.Exec("CREATE DATABASE " + database);
            server.Exec("CREATE ROLE " + role + " LOGIN PASSWORD " + PgSql::Literal(RightPassword));
        }
        PgSql(cluster, database)
            .Exec(
                "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3);"
                "CREATE TABLE \"TakipData2\" (id int); GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
                role);
        Begin("TYPE = POSTGRESQL\nSERVER NAME = " + cluster.SocketFolder() +
                  "\nPORT = " + cluster.PortText() + "\nDATABASE NAME = " + database + "\n",
              role);
        setenv("PGPASSFILE", (folder_ / "none").c_str(), 1);
    }

    void TearDown() override {
        ServerLoginFixture::TearDown();
        unsetenv("PGPASSFILE");
        unsetenv("PGUSER");
    }
};

TEST_F(ServerLoginPromptTest, TheRightPasswordOpensEveryTableWithOneLogin) {
    Answer(true, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table1.Open();
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 1);
    EXPECT_EQ(table1.RecordCount(), 3);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(ServerLoginPromptTest, AWrongPasswordFailsWithTheServersWordsAndTheNextTableAsksAgain) {
    Answer(true, WrongPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::ServerConnectFailed);
    EXPECT_NE(error->Message().find("password authentication failed for user \"" + login_ + "\""),
              std::string::npos)
        << error->Message();
    EXPECT_EQ(error->Message().find(WrongPassword), std::string::npos);

    Answer(true, RightPassword);
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 2);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(ServerLoginPromptTest, CancelCannotConnect) {
    Answer(false, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot connect to database 'Vorn2002'");
    EXPECT_FALSE(table1.Active());
}

TEST_F(ServerLoginPromptTest, TheUserNameTypedAtThePromptLogsIn) {
    // The cluster's superuser needs no password, the alias's role does.
    Answer(true, "", PgCluster::AdminUser);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(table1.RecordCount(), 3);
}

TEST_F(ServerLoginPromptTest, WithoutUserNameNoPromptAndLibpqsDefaults) {
    WriteAlias({});
    setenv("PGUSER", PgCluster::AdminUser, 1);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(prompts->login_prompts, 0);
    EXPECT_EQ(table1.RecordCount(), 3);
}

} // namespace
} // namespace tables::test
