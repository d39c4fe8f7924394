#include "OdbcFixture.h"

#include <vector>

namespace odbctest {
namespace {

namespace code = engine::code;

// Schemas of the test's own beside its database: on PostgreSQL schemas in it, on MariaDB
// databases of the server, which its driver takes as the alias's SCHEMA NAME.
class OdbcSchemaTest : public OdbcFixture {
protected:
    void TearDown() override {
        if (OnMariaDb()) {
            for (const std::string& place : made_) {
                Admin().Exec("DROP DATABASE " + Quoted(place));
            }
        }
        OdbcFixture::TearDown();
    }

    // A schema named the test's database's name, "_" and `suffix`, which the login may read.
    std::string MakeSchema(const std::string& suffix) {
        const std::string name = Database() + "_" + suffix;
        if (OnMariaDb()) {
            Admin().Exec("CREATE DATABASE " + Quoted(name));
            Admin().Exec("GRANT SELECT ON " + Quoted(name) + ".* TO '" + Login() + "'@'localhost'");
        } else {
            Admin().Exec("CREATE SCHEMA " + Quoted(name));
            Admin().Exec("GRANT USAGE ON SCHEMA " + Quoted(name) + " TO " + Login());
            Admin().Exec("ALTER DEFAULT PRIVILEGES IN SCHEMA " + Quoted(name) +
                         " GRANT SELECT ON TABLES TO " + Login());
        }
        made_.push_back(name);
        return name;
    }
    void MakeTable(const std::string& schema, const std::string& table, std::int64_t rows) {
        CreateTable(Quoted(schema) + "." + Quoted(table), rows);
    }

    // The exact count of `table` in the alias's SCHEMA NAME `schema`, or the open's code.
    struct Opened {
        engine::Result code;
        std::int32_t count;
    };
    Opened CountIn(const std::string& schema, const std::string& table) {
        WriteAlias("SCHEMA NAME = " + schema + "\n");
        if (const engine::Result opened = OpenDatabase(); opened != code::Ok) {
            return {opened, -1};
        }
        engine::CursorHandle cursor{};
        const engine::Result result = Open(table, &cursor);
        texts_ = ErrorTexts(result);
        return {result, result == code::Ok ? Count(cursor) : -1};
    }

    std::string texts_;

private:
    std::vector<std::string> made_;
};

// SCHEMA NAME is a name: the catalogue's search-pattern characters in it match only
// themselves, so that "a_1" never counts the table of "aX1", and "w_" never makes the
// tables of "wa" and "wb" several.
TEST_P(OdbcSchemaTest, TheSchemaIsANameNotAPattern) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite has no schemas";
    }
    const std::string a = MakeSchema("a_1");
    const std::string decoy = MakeSchema("aX1");
    const std::string wa = MakeSchema("wa");
    const std::string wb = MakeSchema("wb");
    MakeTable(decoy, "Orders", 77);
    MakeTable(decoy, "Both", 7);
    MakeTable(a, "Both", 5);
    MakeTable(wa, "T", 1);
    MakeTable(wb, "T", 2);
    const struct {
        std::string schema;
        const char* table;
        engine::Result expected;
        std::int32_t count;
    } cases[] = {
        {a, "Orders", code::TableNotFound, -1},
        {a, "Both", code::Ok, 5},
        {decoy, "Both", code::Ok, 7},
        {Database() + "_w_", "T", code::TableNotFound, -1},
        {Database() + "_w%", "T", code::TableNotFound, -1},
        {Database() + "_a%", "Orders", code::TableNotFound, -1},
        {wb, "T", code::Ok, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema + " " + c.table);
        const Opened opened = CountIn(c.schema, c.table);
        EXPECT_EQ(opened.code, c.expected) << texts_;
        EXPECT_EQ(opened.count, c.count);
    }
}

// Without SCHEMA NAME a PostgreSQL table is looked for through the whole search path, the
// earlier schema first, not only in its first schema, as psqlODBC's catalogue would.
TEST_P(OdbcSchemaTest, EverySchemaOfTheSearchPathIsLookedThrough) {
    if (!OnPostgreSql()) {
        GTEST_SKIP() << "a search path is PostgreSQL's";
    }
    const std::string first = MakeSchema("first");
    const std::string second = MakeSchema("second");
    const std::string off = MakeSchema("off");
    MakeTable(first, "Both", 1);
    MakeTable(second, "Both", 2);
    MakeTable(second, "OnlySecond", 3);
    MakeTable(second, "SECONDFOLDED", 4);
    MakeTable(first, "secondfolded", 5);
    MakeTable(off, "Elsewhere", 6);
    Admin().Exec("ALTER ROLE " + Login() + " SET search_path = " + Quoted(first) + ", " + Quoted(second));
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    const struct {
        const char* table;
        engine::Result expected;
        std::int32_t count;
    } cases[] = {
        {"Both", code::Ok, 1},
        {"OnlySecond.DB", code::Ok, 3},
        {"onlysecond", code::Ok, 3},
        {"SecondFolded", code::Ok, 5}, // folded in the earlier schema wins
        {"SECONDFOLDED", code::Ok, 4}, // as written anywhere wins
        {"Elsewhere", code::TableNotFound, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open(c.table, &cursor), c.expected) << ErrorTexts(code::Ok);
        if (c.expected == code::Ok) {
            EXPECT_EQ(Count(cursor), c.count);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcSchemaTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace odbctest
