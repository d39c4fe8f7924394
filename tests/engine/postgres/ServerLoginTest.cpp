#include "ClusterEnvironment.h"
#include "ServerFixture.h"

#include <sys/stat.h>

namespace pgtest {
namespace {

namespace code = engine::code;

using ServerLoginTest = ServerFixture;

struct LoginCase {
    const char* what;
    bool alias_user;      // the alias holds "USER NAME"
    bool given_user;      // the caller passes the role's name, as the login prompt does
    std::string password; // as typed
    bool password_file;   // a libpq password file holds the right password
    const char* pg_user;  // libpq's PGUSER, null for none
    engine::Result expected;
    const char* message; // part of the error texts on failure
};

TEST_F(ServerLoginTest, LogsInWithTheGivenPasswordOrFailsWithTheServersWords) {
    const std::string wrong = "Wrong-Basalt-9931";
    const LoginCase cases[] = {
        {"right password", true, true, Password(), false, nullptr, code::Ok, ""},
        {"wrong password", true, true, wrong, false, nullptr, code::LoginRefused,
         "password authentication failed"},
        {"no password and no password file", true, true, "", false, nullptr, code::ServerConnectFailed,
         "no password supplied"},
        {"no password, libpq's password file", true, true, "", true, nullptr, code::Ok, ""},
        {"no USER NAME: libpq's defaults", false, false, "", false, PgCluster::AdminUser, code::Ok, ""},
        {"USER NAME from the alias alone", true, false, Password(), false, nullptr, code::Ok, ""},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.alias_user) {
            WriteAlias();
        } else {
            WriteConfig({});
        }
        ScopedEnv env;
        if (c.pg_user != nullptr) {
            env.Set("PGUSER", c.pg_user);
        }
        if (c.password_file) {
            const PgCluster& cluster = ClusterEnvironment::Cluster();
            TempFolder::WriteFile(folder_ / "pgpass", cluster.SocketFolder() + ":" + cluster.PortText() +
                                                          ":" + Database() + ":" + Role() + ":" + Password() +
                                                          "\n");
            ::chmod((folder_ / "pgpass").c_str(), 0600);
            env.Set("PGPASSFILE", folder_ / "pgpass");
        }
        const engine::Result result =
            engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                  c.given_user ? Role() : std::string(), c.password, &database_handle_);
        const std::string texts = ErrorTexts(result);
        EXPECT_EQ(result, c.expected) << texts;
        EXPECT_NE(texts.find(c.message), std::string::npos) << texts;
        EXPECT_EQ(texts.find(Password()), std::string::npos) << texts;
        EXPECT_EQ(texts.find(wrong), std::string::npos) << texts;
        EXPECT_EQ(database_handle_ != engine::DatabaseHandle::Null, c.expected == code::Ok);
        engine_->CloseDatabase(&database_handle_);
    }
}

TEST_F(ServerLoginTest, AliasValuesCannotAddConnectionOptions) {
    // With the database name expanded, each of these would log in as the superuser.
    const std::string names[] = {
        "postgres user=" + std::string(PgCluster::AdminUser),
        "postgresql://" + std::string(PgCluster::AdminUser) + "@/postgres",
        "dbname=postgres user=" + std::string(PgCluster::AdminUser),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const PgCluster& cluster = ClusterEnvironment::Cluster();
        ASSERT_NO_FATAL_FAILURE(
            WriteAliases("[Vorn2002]\nTYPE = postgresql\nSERVER NAME = " + cluster.SocketFolder() +
                         "\nPORT = " + cluster.PortText() + "\nDATABASE NAME = " + name + "\n"));
        const engine::Result result = OpenDatabase();
        EXPECT_EQ(result, code::ServerConnectFailed) << ErrorTexts(result);
        EXPECT_NE(ErrorTexts(result).find("does not exist"), std::string::npos) << ErrorTexts(result);
    }
}

TEST_F(ServerLoginTest, MalformedAliasValuesFailTheOpen) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"PORT", "fifty"},      {"PORT", "70000"},          {"CONNECT TIMEOUT", "-1"},
                          {"COUNT TIMEOUT", "0"}, {"COUNT TIMEOUT", "100ms"}, {"EXACT COUNT LIMIT", "lots"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const PgCluster& cluster = ClusterEnvironment::Cluster();
        std::string alias = "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster.SocketFolder() +
                            "\nDATABASE NAME = " + Database() + "\n" + c.key + " = " + c.value + "\n";
        if (std::string(c.key) != "PORT") {
            alias += "PORT = " + cluster.PortText() + "\n";
        }
        ASSERT_NO_FATAL_FAILURE(WriteAliases(alias));
        const engine::Result result = OpenDatabase();
        EXPECT_EQ(result, code::InvalidParameter);
        EXPECT_NE(ErrorTexts(result).find(c.key), std::string::npos) << ErrorTexts(result);
        EXPECT_EQ(database_handle_, engine::DatabaseHandle::Null);
    }
}

TEST_F(ServerLoginTest, TellsTheServerWhoIsConnected) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    EXPECT_EQ(Admin().Scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'VornChart' "
                             "AND usename = " +
                             PgSql::Literal(Role())),
              "1");
}

TEST_F(ServerLoginTest, TheSessionIsReadOnlyOnTheServer) {
    // A session sees only its own settings, so a view over them, counted through the
    // engine, reports on the engine's session.
    Admin().Exec("CREATE VIEW read_only AS SELECT 1 AS one FROM pg_settings "
                 "WHERE name = 'default_transaction_read_only' AND setting = 'on'");
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("read_only", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 1);
}

} // namespace
} // namespace pgtest
