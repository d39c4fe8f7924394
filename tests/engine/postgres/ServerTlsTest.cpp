#include "PgCluster.h"
#include "ServerFixture.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pgtest {
namespace {

namespace code = engine::code;

// A server as a careful deployment has it: TLS with a certificate from a CA of its own,
// checked by name (verify-full), and SCRAM over TCP, which the driver then binds to the
// TLS channel by default.
class ServerTlsTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        tls_ = std::make_unique<PgCluster>(PgCluster::Options{true, true});
        PgSql(*tls_, "postgres")
            .Exec("CREATE ROLE " + Role() + " LOGIN PASSWORD " + PgSql::Literal(Password()) +
                  "; CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT "
                  "generate_series(1, 4);"
                  " GRANT SELECT ON \"TakipData\" TO " +
                  Role());
        env_.Set("PGSSLROOTCERT", tls_->CaFile());
        ASSERT_NO_FATAL_FAILURE(WriteAliases(
            "[Vorn2002]\nTYPE = PostgreSQL\nSERVER NAME = localhost\nPORT = " + tls_->PortText() +
            "\nDATABASE NAME = postgres\nUSER NAME = " + Role() + "\nSSL MODE = verify-full\n"));
    }

    void DropSessions() {
        PgSql(*tls_, "postgres")
            .Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = " +
                  PgSql::Literal(Role()));
    }

    std::unique_ptr<PgCluster> tls_;
};

TEST_F(ServerTlsTest, ADroppedConnectionIsBackAtTheNextCount) {
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(PgSql(*tls_, "postgres")
                  .Scalar("SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                          "WHERE a.usename = " +
                          PgSql::Literal(Role())),
              "t");
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 4);
    ExpectEachDropBackAtTheNextCount(
        cursor, [this] { DropSessions(); }, 4);
}

// A certificate that does not name the host fails the open before any password goes.
TEST_F(ServerTlsTest, AServerThatCannotProveItsNameGetsNoLogin) {
    env_.Set("PGHOSTADDR", "127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(WriteAliases(
        "[Vorn2002]\nTYPE = PostgreSQL\nSERVER NAME = vorn-test.invalid\nPORT = " + tls_->PortText() +
        "\nDATABASE NAME = postgres\nUSER NAME = " + Role() +
        "\nSSL MODE = verify-full\nCONNECT TIMEOUT = 2\n"));
    EXPECT_EQ(OpenDatabase(), code::ServerConnectFailed);
    EXPECT_NE(ErrorTexts(code::ServerConnectFailed).find("does not match host name"), std::string::npos)
        << ErrorTexts(code::ServerConnectFailed);
    EXPECT_EQ(tls_->Log().find("authentication failed"), std::string::npos);
}

// dbengine count --watch 5 through a server restart: the round with the server down
// shows -1 and says why, the first round after it counts again and says so.
TEST_F(ServerTlsTest, AWatchOfFiveSecondsCountsAgainOnceTheServerIsBack) {
    folder_.Write("password", Password() + "\n");
    int lines[2] = {-1, -1};
    ASSERT_EQ(::pipe2(lines, O_CLOEXEC), 0);
    const std::string in = folder_ / "password";
    const std::string err = folder_ / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
        ::dup2(lines[1], STDOUT_FILENO);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        ::execl(DBENGINE_TOOL, DBENGINE_TOOL, "count", "--password-stdin", "--watch", "5", "Vorn2002",
                "TakipData.DB", nullptr);
        ::_exit(127);
    }
    ::close(lines[1]);
    std::string pending;
    // The count of the next round's line; empty when none came in time.
    const auto next_count = [&]() -> std::string {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pending.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{lines[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            std::array<char, 256> chunk{};
            const ssize_t got = ::read(lines[0], chunk.data(), chunk.size());
            if (got <= 0) {
                break;
            }
            pending.append(chunk.data(), static_cast<std::size_t>(got));
        }
        const std::size_t end = pending.find('\n');
        if (end == std::string::npos) {
            return {};
        }
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return line.substr(line.find('\t') + 1);
    };
    EXPECT_EQ(next_count(), "4");
    tls_->Stop();
    EXPECT_EQ(next_count(), "-1");
    tls_->Start();
    EXPECT_EQ(next_count(), "4");
    EXPECT_EQ(next_count(), "4");
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(lines[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = folder_.Read("err");
    EXPECT_NE(said.find("dbengine: Vorn2002: "), std::string::npos) << said;
    EXPECT_NE(said.find("dbengine: Vorn2002: opened again"), std::string::npos) << said;
}

} // namespace
} // namespace pgtest
