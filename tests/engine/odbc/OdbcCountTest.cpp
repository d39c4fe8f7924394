#include "OdbcFixture.h"

namespace odbctest {
namespace {

namespace code = engine::code;

using OdbcCountTest = OdbcFixture;

TEST_P(OdbcCountTest, ExactCountFollowsInsertsOfAnotherProgram) {
    CreateTable("TakipData", 3);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
    std::int32_t count = -1;
    ASSERT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 3);

    NewSession()->InsertIds("TakipData", 100, 5);
    ASSERT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 8);

    Admin().Exec("DELETE FROM TakipData");
    ASSERT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 0);
}

// What the plain count means differs by driver: on MariaDB the server's own estimate of the
// table's rows, which InnoDB keeps up with each insert (where an index's cardinality would
// wait for the next statistics run), and none for a view; SQLite's and psqlODBC give none,
// so the plain count fails, saying so, and the components show the exact one.
TEST_P(OdbcCountTest, PlainCountIsTheDatabasesEstimateOrAFailure) {
    CreateTable("TakipData", 40);
    if (OnMariaDb()) {
        Admin().Exec("ANALYZE TABLE TakipData");
    }
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok);
    const BothCounts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::Ok);
    EXPECT_EQ(counts.exact, 40);
    if (OnMariaDb()) {
        EXPECT_EQ(counts.plain_code, code::Ok) << ErrorTexts(counts.plain_code);
        EXPECT_EQ(counts.plain, 40);
        NewSession()->InsertIds("TakipData", 100, 25);
        std::int32_t plain = -1;
        EXPECT_EQ(engine_->GetRecordCount(cursor, &plain), code::Ok);
        EXPECT_EQ(plain, 65);
        Admin().Exec("CREATE VIEW TakipView AS SELECT id FROM TakipData");
        engine::CursorHandle view{};
        ASSERT_EQ(Open("TakipView", &view), code::Ok);
        EXPECT_EQ(engine_->GetRecordCount(view, &plain), code::NoEstimate);
        EXPECT_EQ(Count(view), 65);
    } else {
        EXPECT_EQ(counts.plain_code, code::NoEstimate);
        EXPECT_EQ(counts.plain, -1);
        std::int32_t plain = -1;
        EXPECT_EQ(engine_->GetRecordCount(cursor, &plain), code::NoEstimate);
        const std::string texts = ErrorTexts(code::NoEstimate);
        EXPECT_EQ(texts.find("statistics have not counted"), std::string::npos) << texts;
        EXPECT_NE(texts.find(OnPostgreSql() ? "psqlODBC gives no estimate" : "gives no estimate"),
                  std::string::npos)
            << texts;
    }
}

// Above the limit the exact count is skipped where the database gives an estimate, so
// that a large table costs the server no full scan; without an estimate it is made.
TEST_P(OdbcCountTest, ExactCountLimitSkipsOnlyWhereAnEstimateExists) {
    CreateTable("TakipData", 30);
    if (OnMariaDb()) {
        Admin().Exec("ANALYZE TABLE TakipData");
    }
    WriteAlias("EXACT COUNT LIMIT = 10\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok);
    const BothCounts counts = CountBoth(cursor);
    if (OnMariaDb()) {
        EXPECT_EQ(counts.exact_code, code::CountSkipped);
        EXPECT_EQ(counts.plain_code, code::Ok);
        EXPECT_EQ(counts.plain, 30);
    } else {
        EXPECT_EQ(counts.exact_code, code::Ok);
        EXPECT_EQ(counts.exact, 30);
    }
    EXPECT_EQ(Count(cursor), 30);
}

TEST_P(OdbcCountTest, TablesOfOneDatabaseShareItsConnection) {
    CreateTable("TakipData", 1);
    CreateTable("TakipData2", 2);
    CreateTable("TakipData4", 4);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    std::vector<engine::CursorHandle> cursors(3);
    ASSERT_EQ(Open("TakipData.DB", &cursors[0]), code::Ok);
    ASSERT_EQ(Open("TakipData2.DB", &cursors[1]), code::Ok);
    ASSERT_EQ(Open("TakipData4.DB", &cursors[2]), code::Ok);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Count(cursors[0]), 1);
        EXPECT_EQ(Count(cursors[1]), 2);
        EXPECT_EQ(Count(cursors[2]), 4);
    }
    for (engine::CursorHandle& cursor : cursors) {
        EXPECT_EQ(engine_->CloseCursor(&cursor), code::Ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcCountTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace odbctest
