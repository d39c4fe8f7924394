#include "ClusterEnvironment.h"
#include "ServerFixture.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pgtest {
namespace {

namespace code = engine::code;

// How the driver reaches a server as it is deployed: connections that break, TLS, host
// lists and the user's own libpq settings.
class ServerReachTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Admin().Exec(
            "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3)");
    }

    // Ends the engine's sessions on the server, as an administrator would.
    void DropSessions() {
        Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = " +
                     PgSql::Literal(Role()));
    }
};

TEST_F(ServerReachTest, ADroppedConnectionIsBackAtTheNextCount) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 3);
    ExpectEachDropBackAtTheNextCount(
        cursor, [this] { DropSessions(); }, 3);
}

TEST_F(ServerReachTest, WithoutAnSslModeNoPasswordGoesOverPlainTcp) {
    PgCluster tcp(PgCluster::Options{true});
    PgSql(tcp, "postgres").Exec("CREATE ROLE " + Role() + " LOGIN PASSWORD " + PgSql::Literal(Password()));
    const std::string alias =
        "[Vorn2002]\nTYPE = PostgreSQL\nSERVER NAME = 127.0.0.1\nPORT = " + tcp.PortText() +
        "\nDATABASE NAME = postgres\nUSER NAME = " + Role() + "\n";
    ASSERT_NO_FATAL_FAILURE(WriteAliases(alias));
    EXPECT_EQ(OpenDatabase(), code::ServerConnectFailed);
    EXPECT_NE(ErrorTexts(code::ServerConnectFailed).find("SSL"), std::string::npos)
        << ErrorTexts(code::ServerConnectFailed);
    EXPECT_EQ(tcp.Log().find("authentication failed"), std::string::npos) << "no login was even tried";

    // An alias that widens it on purpose gets what it asked for.
    ASSERT_NO_FATAL_FAILURE(WriteAliases(alias + "SSL MODE = disable\n"));
    EXPECT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
}

TEST_F(ServerReachTest, TheUsersOwnLibpqSettingsStand) {
    Admin().Exec("CREATE SCHEMA elsewhere; GRANT USAGE ON SCHEMA elsewhere TO " + Role() +
                 "; CREATE TABLE elsewhere.\"Hidden\" (id int); GRANT SELECT ON elsewhere.\"Hidden\" TO " +
                 Role());
    env_.Set("PGAPPNAME", "night shift");
    env_.Set("PGOPTIONS", "-c search_path=elsewhere");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    EXPECT_EQ(Open("Hidden.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(Count(cursor), 0);
    EXPECT_EQ(Admin().Scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'night shift' "
                             "AND usename = " +
                             PgSql::Literal(Role())),
              "1");
}

TEST_F(ServerReachTest, AHostListFromTheEnvironmentSurvivesReconnects) {
    PgCluster tcp(PgCluster::Options{true});
    PgSql(tcp, "postgres")
        .Exec("CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" VALUES (1), (2)");
    // The first host refuses; libpq goes on to the second, at every connect.
    env_.Set("PGHOST", "127.0.0.1,localhost");
    env_.Set("PGPORT", "1," + tcp.PortText());
    ASSERT_NO_FATAL_FAILURE(
        WriteAliases(std::string("[Vorn2002]\nTYPE = PostgreSQL\nDATABASE NAME = postgres\nUSER NAME = ") +
                     PgCluster::AdminUser + "\nSSL MODE = disable\n"));
    ASSERT_EQ(OpenDatabaseAs(PgCluster::AdminUser, {}), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
    PgSql(tcp, "postgres")
        .Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE backend_type = "
              "'client backend' AND pid <> pg_backend_pid()");
    CountBoth(cursor);
    const Counts again = CountBoth(cursor);
    EXPECT_EQ(again.exact_code, code::Ok) << ErrorTexts(again.exact_code);
    EXPECT_EQ(again.exact, 2);
}

// The window's engine, whose counts wait for the server only a quarter of each second,
// counts as the tool's does.
TEST_F(ServerReachTest, TheWindowsEngineCountsWithinItsBudget) {
    engine_ = engine::CreateEngineFor("VornChart");
    WriteAlias();
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    Admin().Exec("INSERT INTO \"TakipData\" SELECT generate_series(1, 9997)");
    int busy = 0;
    for (int tick = 0; tick < 2000; ++tick) {
        const Counts counts = CountBoth(cursor);
        if (counts.exact_code == code::ServerBusy) {
            ++busy;
            continue;
        }
        ASSERT_EQ(counts.exact_code, code::Ok) << tick << " " << ErrorTexts(counts.exact_code);
        EXPECT_EQ(counts.exact, 10000);
    }
    EXPECT_LT(busy, 2000);
}

// Stops a server process as a backend stuck on its disk or its host would stop, and lets
// it go on when it goes out of scope, whatever the test did meanwhile.
class FrozenProcess {
public:
    explicit FrozenProcess(pid_t pid) : pid_(pid) { frozen_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0; }
    ~FrozenProcess() { Thaw(); }
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;

    bool Frozen() const { return frozen_; }
    void Thaw() {
        if (frozen_) {
            ::kill(pid_, SIGCONT);
            frozen_ = false;
        }
    }

private:
    pid_t pid_;
    bool frozen_ = false;
};

// A backend frozen under a long COUNT TIMEOUT holds the window's engine only within its
// budget: its counts of every table say the server has not answered yet, none waits
// behind the frozen one, and once the backend goes on, the answer it was working on is
// given and the counts are back.
TEST_F(ServerReachTest, AFrozenBackendUnderALongCountTimeoutDoesNotHoldTheWindow) {
    Admin().Exec("CREATE TABLE \"TakipData2\" (id int); INSERT INTO \"TakipData2\" VALUES (1), (2);"
                 " GRANT SELECT ON \"TakipData2\" TO " +
                 Role());
    engine_ = engine::CreateEngineFor("VornChart");
    WriteAlias("COUNT TIMEOUT = 600000\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle first = engine::CursorHandle::Null;
    engine::CursorHandle second = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &first), code::Ok);
    ASSERT_EQ(Open("TakipData2.DB", &second), code::Ok);
    EXPECT_EQ(Count(first), 3);
    const std::string backend =
        Admin().Scalar("SELECT pid FROM pg_stat_activity WHERE usename = " + PgSql::Literal(Role()));
    FrozenProcess frozen(static_cast<pid_t>(std::stol(backend)));
    ASSERT_TRUE(frozen.Frozen());
    for (int tick = 0; tick < 3; ++tick) {
        for (const engine::CursorHandle cursor : {first, second}) {
            const Counts counts = CountBoth(cursor);
            EXPECT_EQ(counts.exact_code, code::ServerBusy) << tick << " " << ErrorTexts(counts.exact_code);
            EXPECT_EQ(counts.plain_code, code::ServerBusy) << tick << " " << ErrorTexts(counts.plain_code);
            EXPECT_EQ(counts.exact, -1);
        }
    }
    frozen.Thaw();
    const auto counted = [this](engine::CursorHandle cursor) {
        Counts counts = CountBoth(cursor);
        for (int tick = 0; tick < 100 && counts.exact_code == code::ServerBusy; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            counts = CountBoth(cursor);
        }
        return counts;
    };
    const Counts back = counted(first);
    EXPECT_EQ(back.exact_code, code::Ok) << ErrorTexts(back.exact_code);
    EXPECT_EQ(back.exact, 3);
    const Counts other = counted(second);
    EXPECT_EQ(other.exact_code, code::Ok) << ErrorTexts(other.exact_code);
    EXPECT_EQ(other.exact, 2);
}

} // namespace
} // namespace pgtest
