#include "ClusterEnvironment.h"
#include "ServerFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace pgtest {
namespace {

namespace code = engine::code;

// Whether `condition` comes true within ten seconds, asked every 20 ms. For what the
// server does in its own time, such as publishing a writer's statistics.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ServerCountTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Write("CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3)");
    }

    // Runs `sql` as another program would, on a connection that ends afterwards, so that
    // the server publishes its statistics.
    void Write(const std::string& sql) {
        PgSql writer(ClusterEnvironment::Cluster(), Database());
        writer.Exec(sql);
    }

    engine::CursorHandle OpenTakipData() {
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        EXPECT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
        return cursor;
    }
};

TEST_F(ServerCountTest, CountsFollowOtherProgramsWrites) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const engine::CursorHandle cursor = OpenTakipData();
    struct Step {
        const char* sql;
        std::int32_t rows;
    };
    const Step steps[] = {
        {"INSERT INTO \"TakipData\" SELECT generate_series(1, 5)", 8},
        {"DELETE FROM \"TakipData\" WHERE id = 1", 6},
        {"UPDATE \"TakipData\" SET id = id + 1", 6},
        {"TRUNCATE \"TakipData\"", 0},
        {"INSERT INTO \"TakipData\" VALUES (1), (2)", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        Write(step.sql);
        const Counts counts = CountBoth(cursor);
        EXPECT_EQ(counts.exact_code, code::Ok) << ErrorTexts(counts.exact_code);
        EXPECT_EQ(counts.exact, step.rows);
        // The plain count follows the statistics, which the server publishes in its own time.
        EXPECT_TRUE(Eventually([&] { return CountBoth(cursor).plain == step.rows; }))
            << CountBoth(cursor).plain << " " << ErrorTexts(CountBoth(cursor).plain_code);
    }
}

TEST_F(ServerCountTest, ALockedTableIsAnsweredByThePlainCount) {
    Write("INSERT INTO \"TakipData\" VALUES (4)");
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const engine::CursorHandle cursor = OpenTakipData();
    ASSERT_TRUE(Eventually([&] { return CountBoth(cursor).plain == 4; }));

    PgSql migration(ClusterEnvironment::Cluster(), Database());
    migration.Exec("BEGIN; LOCK TABLE \"TakipData\" IN ACCESS EXCLUSIVE MODE");
    const Counts locked = CountBoth(cursor);
    EXPECT_EQ(locked.exact_code, code::ServerTimeout) << ErrorTexts(locked.exact_code);
    EXPECT_EQ(locked.plain_code, code::Ok) << ErrorTexts(locked.plain_code);
    EXPECT_EQ(locked.plain, 4);
    EXPECT_EQ(Count(cursor), 4);

    migration.Exec("COMMIT");
    const Counts released = CountBoth(cursor);
    EXPECT_EQ(released.exact_code, code::Ok) << ErrorTexts(released.exact_code);
    EXPECT_EQ(released.exact, 4);
}

TEST_F(ServerCountTest, AboveTheExactCountLimitOnlyThePlainCountAnswers) {
    WriteAlias("EXACT COUNT LIMIT = 10\n");
    Write("CREATE TABLE big (id int); INSERT INTO big SELECT generate_series(1, 50); ANALYZE big;"
          "CREATE TABLE parted (id int) PARTITION BY RANGE (id);"
          "CREATE TABLE parted_1 PARTITION OF parted FOR VALUES FROM (0) TO (10);"
          "CREATE TABLE parted_2 PARTITION OF parted FOR VALUES FROM (10) TO (20);"
          "CREATE TABLE parted_3 PARTITION OF parted FOR VALUES FROM (20) TO (30);"
          "CREATE TABLE parted_4 PARTITION OF parted FOR VALUES FROM (30) TO (100);"
          "INSERT INTO parted SELECT generate_series(1, 36); ANALYZE parted");
    ASSERT_EQ(OpenDatabase(), code::Ok);
    // A partitioned table is estimated over its partitions, each of which is below the limit.
    for (const auto& [name, rows] : {std::pair<const char*, std::int32_t>{"big", 50}, {"parted", 36}}) {
        SCOPED_TRACE(name);
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        ASSERT_EQ(Open(name, &cursor), code::Ok);
        const Counts counts = CountBoth(cursor);
        EXPECT_EQ(counts.exact_code, code::CountSkipped) << ErrorTexts(counts.exact_code);
        EXPECT_EQ(counts.plain_code, code::Ok) << ErrorTexts(counts.plain_code);
        EXPECT_EQ(counts.plain, rows);
        EXPECT_EQ(Count(cursor), rows);
    }
    // Below the limit the exact count answers.
    EXPECT_EQ(CountBoth(OpenTakipData()).exact, 3);
}

TEST_F(ServerCountTest, WithoutStatisticsThePlainCountFails) {
    Admin().Exec("CREATE TABLE fresh (id int); CREATE VIEW seen AS SELECT 1 AS one");
    ASSERT_EQ(OpenDatabase(), code::Ok);
    for (const char* name : {"fresh", "seen"}) {
        SCOPED_TRACE(name);
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        ASSERT_EQ(Open(name, &cursor), code::Ok);
        const Counts counts = CountBoth(cursor);
        EXPECT_EQ(counts.plain_code, code::NoStatistics);
        EXPECT_EQ(counts.exact_code, code::Ok);
    }
}

TEST_F(ServerCountTest, ADroppedAndRecreatedTableIsFollowedByName) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const engine::CursorHandle cursor = OpenTakipData();
    EXPECT_EQ(Count(cursor), 3);

    Write("DROP TABLE \"TakipData\"");
    const Counts gone = CountBoth(cursor);
    EXPECT_EQ(gone.exact_code, code::TableGone);
    EXPECT_EQ(gone.plain_code, code::TableGone);

    Write("CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 6)");
    EXPECT_EQ(Count(cursor), 6);

    // A rename takes the name away from the table, and a new table under it is counted.
    Write("ALTER TABLE \"TakipData\" RENAME TO old_takip; CREATE TABLE \"TakipData\" (id int);"
          "INSERT INTO \"TakipData\" VALUES (1)");
    EXPECT_EQ(Count(cursor), 1);
}

} // namespace
} // namespace pgtest
