#include "ClusterEnvironment.h"
#include "PgSql.h"
#include "TablesFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"
#include "tables/EDatabaseError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tables::test {
namespace {

namespace fs = std::filesystem;
using pgtest::ClusterEnvironment;
using pgtest::PgCluster;
using pgtest::PgSql;

const std::string RightPassword = "Lantern-Quartz-7142";
const std::string WrongPassword = "Wrong-Basalt-9931";

// The real engine and the login prompt, answered by the test, over a server alias
// "Vorn2002" whose "USER NAME" is a role that logs in with RightPassword.
class ServerLoginPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        const std::string database = "tables_test_" + std::to_string(made);
        role_ = "clerk_" + std::to_string(made);
        PgCluster& cluster = ClusterEnvironment::Cluster();
        {
            PgSql server(cluster, "postgres");
            server.Exec("CREATE DATABASE " + database);
            server.Exec("CREATE ROLE " + role_ + " LOGIN PASSWORD " + PgSql::Literal(RightPassword));
        }
        PgSql(cluster, database)
            .Exec(
                "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3);"
                "CREATE TABLE \"TakipData2\" (id int); GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
                role_);

        std::string pattern = (fs::temp_directory_path() / "tables-pg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        alias_ = "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster.SocketFolder() +
                 "\nPORT = " + cluster.PortText() + "\nDATABASE NAME = " + database + "\n";
        WriteAlias("USER NAME = " + role_ + "\n");
        setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
        setenv("PGPASSFILE", (folder_ / "none").c_str(), 1);

        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        session_ = std::make_unique<TSession>([] { return engine::CreateEngineFor("VornChart"); },
                                              std::move(scripted));
    }

    void TearDown() override {
        form_.reset();
        session_.reset();
        unsetenv("DBENGINE_CONFIG");
        unsetenv("PGPASSFILE");
        unsetenv("PGUSER");
        fs::remove_all(folder_);
    }

    void WriteAlias(const std::string& extra) { std::ofstream(folder_ / "aliases.conf") << alias_ << extra; }

    // The login prompt answers with `user` (empty: as filled in) and `password`, or
    // cancels; it checks what it was shown.
    void Answer(bool ok, const std::string& password, const std::string& user = {}) {
        prompts->login = [=, this](const std::string& database, std::string& user_name, Secret& secret) {
            EXPECT_EQ(database, "Vorn2002");
            EXPECT_EQ(user_name, role_);
            if (!user.empty())
                user_name = user;
            secret.Assign(password);
            return ok;
        };
    }

    TTable& AddTable(const std::string& name, const std::string& table_name) {
        return AddTableTo(*form_, name, table_name);
    }

    ScriptedPrompts* prompts = nullptr;
    std::string role_;

private:
    std::unique_ptr<TSession> session_;
    fs::path folder_;
    std::string alias_;
    std::unique_ptr<forms::TComponent> form_ = std::make_unique<forms::TComponent>();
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
    EXPECT_NE(error->Message().find("password authentication failed for user \"" + role_ + "\""),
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
