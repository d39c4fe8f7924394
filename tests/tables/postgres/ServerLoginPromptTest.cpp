#include "ClusterEnvironment.h"
#include "PgSql.h"
#include "ServerLoginCases.h"
#include "engine/Engine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tables::test {
namespace {

using pgtest::ClusterEnvironment;
using pgtest::PgCluster;
using pgtest::PgSql;

// The login prompt over a PostgreSQL alias whose "USER NAME" is a role that logs in with
// RightPassword().
class ServerLoginPromptTest : public ServerLoginFixture {
public:
    static std::string RightPassword() { return "Lantern-Quartz-7142"; }
    std::string WrongPasswordWords() const {
        return "password authentication failed for user \"" + login_ + "\"";
    }
    static std::string PasswordlessLogin() { return PgCluster::AdminUser; }

    void ChangePassword() {
        Admin().Exec("ALTER ROLE " + login_ + " PASSWORD " + PgSql::Literal("Changed-Ember-2208"));
        EndSessions();
    }
    void DropLogin() {
        EndSessions();
        Admin().Exec("DROP OWNED BY " + login_ + "; DROP ROLE " + login_);
    }
    // The server's log has a line for each login it refused.
    std::int64_t FailedLogins() const { return ClusterEnvironment::Cluster().FailedLogins(login_); }

protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        database_ = "tables_test_" + std::to_string(made);
        const std::string& database = database_;
        const std::string role = "clerk_" + std::to_string(made);
        PgCluster& cluster = ClusterEnvironment::Cluster();
        {
            PgSql server(cluster, "postgres");
            server.Exec("CREATE DATABASE " + database);
            server.Exec("CREATE ROLE " + role + " LOGIN PASSWORD " + PgSql::Literal(RightPassword()));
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

private:
    PgSql& Admin() {
        if (!admin_) {
            admin_ = std::make_unique<PgSql>(ClusterEnvironment::Cluster(), database_);
        }
        return *admin_;
    }
    void EndSessions() {
        Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = " +
                     PgSql::Literal(login_));
    }

    std::string database_;
    std::unique_ptr<PgSql> admin_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(PostgreSQL, ServerLoginCases, ServerLoginPromptTest);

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
