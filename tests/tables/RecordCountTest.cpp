/*
 * Pins down how a table answers RecordCount: the exact count is asked first, the plain count only
 * if that fails, and -1 comes back when both fail. The tests run on SessionTest's scripted engine,
 * where one Script object holds both the answers to give and the counters and log to check
 * afterwards. Its setup gives TakipData.DB 3 records. The later tests cover repeated counts,
 * closed tables and what a destroyed table leaves open.
 */
#include "TDatabase.h"
#include "TablesFixture.h"

namespace tables::test {
namespace {

struct CountCase {
    const char* name;
    engine::Result exact;
    engine::Result plain;
    std::int32_t expected;
    // Zero when the exact count succeeds, as the plain count is then not asked at all, even though
    // it would have answered Ok.
    int plainCalls;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordCountTest : public SessionTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RecordCountTest, ExactThenPlainThenMinusOne) {
    Script::Table& file = script.tables["TakipData.DB"];
    file.records = 42;
    // Differs from the exact 42, so the returned number shows which of the two counts supplied it.
    file.plain_records = 40;
    file.exact_result = GetParam().exact;
    file.plain_result = GetParam().plain;
    TTable& table = AddTable("Table1", "TakipData.DB");
    table.Open();
    EXPECT_EQ(table.RecordCount(), GetParam().expected);
    EXPECT_EQ(script.exact_counts, 1);
    EXPECT_EQ(script.plain_counts, GetParam().plainCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, RecordCountTest,
    ::testing::Values(CountCase{"Exact", engine::code::Ok, engine::code::Ok, 42, 0},
                      CountCase{"Plain", engine::code::TableGone, engine::code::Ok, 40, 1},
                      CountCase{"None", engine::code::TableGone, engine::code::CorruptHeader, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

using CountTest = SessionTest;

TEST_F(CountTest, EveryCountAsksTheEngineAgain) {
    TTable& table = AddTable("Table1", "TakipData.DB");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 3);
    script.tables["TakipData.DB"].records += 5;
    EXPECT_EQ(table.RecordCount(), 8);
    // Zero is a real count and must not be mistaken for a failure, which gives -1.
    script.tables["TakipData.DB"].records = 0;
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(script.exact_counts, 3);
}

TEST_F(CountTest, AClosedTableRefusesWithItsName) {
    TTable& table = AddTable("Table2", "TakipData2.DB");
    // The table was never opened, so the refusal comes before the engine is even started: the log
    // stays empty.
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table.RecordCount(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Table2: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(script.exact_counts, 0);
    EXPECT_TRUE(script.log.empty());
}

TEST_F(CountTest, AnUnnamedTableRefusesWithoutAName) {
    TTable table;
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table.RecordCount(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot perform this operation on a closed dataset");
}

TEST_F(CountTest, DestructionClosesTheCursorAndUnregisters) {
    {
        // A local without owner or component name; the inner block ends its life before the checks
        // below.
        TTable table;
        table.SetTableName("TakipData.DB");
        table.SetDatabaseName("Vorn2002");
        table.Open();
        EXPECT_EQ(Session().FindDatabase("Vorn2002")->TableCount(), 1u);
    }
    EXPECT_EQ(script.Calls("CloseCursor"), std::vector<std::string>{"CloseCursor TakipData.DB"});
    EXPECT_EQ(Session().FindDatabase("Vorn2002")->TableCount(), 0u);
    // The connection is kept for later tables.
    EXPECT_TRUE(Session().FindDatabase("Vorn2002")->Connected());
    EXPECT_TRUE(script.Calls("CloseDatabase").empty());
}

} // namespace
} // namespace tables::test
