#include "ClusterEnvironment.h"
#include "ServerFixture.h"

#include <chrono>
#include <thread>

namespace pgtest {
namespace {

namespace code = engine::code;

class ServerFaultTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Admin().Exec(
            "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3)");
    }

    // Counts as the ticks of the window would, every 50 ms, until the exact count answers;
    // the ticks it took, or -1 when ten seconds were not enough.
    int TicksUntilCounted(engine::CursorHandle cursor, std::int32_t expected) {
        for (int tick = 1; tick <= 200; ++tick) {
            const Counts counts = CountBoth(cursor);
            if (counts.exact_code == code::Ok) {
                EXPECT_EQ(counts.exact, expected);
                return tick;
            }
            EXPECT_EQ(counts.exact_code, code::ServerLost) << ErrorTexts(counts.exact_code);
            EXPECT_EQ(ErrorTexts(counts.exact_code).find(Password()), std::string::npos);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
};

TEST_F(ServerFaultTest, CountsComeBackAfterTheServerRestarts) {
    PgCluster& cluster = ClusterEnvironment::Cluster();
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 3);

    cluster.Stop();
    for (int tick = 0; tick < 5; ++tick) {
        const Counts counts = CountBoth(cursor);
        EXPECT_EQ(counts.exact_code, code::ServerLost) << ErrorTexts(counts.exact_code);
        EXPECT_EQ(counts.plain_code, code::ServerLost) << ErrorTexts(counts.plain_code);
        EXPECT_EQ(ErrorTexts(counts.exact_code).find(Password()), std::string::npos);
    }

    cluster.Start();
    EXPECT_GT(TicksUntilCounted(cursor, 3), 0);
    PgSql writer(cluster, Database());
    writer.Exec("INSERT INTO \"TakipData\" SELECT generate_series(1, 5)");
    EXPECT_EQ(Count(cursor), 8);
}

TEST_F(ServerFaultTest, OverTcpTheSameHolds) {
    PgCluster tcp(PgCluster::Options{true});
    PgSql(tcp, "postgres")
        .Exec("CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" VALUES (1), (2)");
    ASSERT_NO_FATAL_FAILURE(WriteAliases(
        "[Vorn2002]\nTYPE = PostgreSQL\nSERVER NAME = localhost\nPORT = " + tcp.PortText() +
        "\nDATABASE NAME = postgres\nUSER NAME = " + PgCluster::AdminUser + "\nSSL MODE = disable\n"));
    ASSERT_EQ(OpenDatabaseAs(PgCluster::AdminUser, {}), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);

    tcp.Stop();
    EXPECT_EQ(CountBoth(cursor).exact_code, code::ServerLost);
    tcp.Start();
    EXPECT_GT(TicksUntilCounted(cursor, 2), 0);
}

} // namespace
} // namespace pgtest
