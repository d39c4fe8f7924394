#include "OdbcFixture.h"

namespace odbctest {
namespace {

namespace code = engine::code;

class OdbcTableTest : public OdbcFixture {
protected:
    // The login may read `table` of its database and no other.
    void LetReadOnly(const std::string& table) {
        Admin().Exec("REVOKE SELECT ON " + Database() + ".* FROM '" + Login() + "'@'localhost'");
        Admin().Exec("GRANT SELECT ON " + Database() + "." + table + " TO '" + Login() + "'@'localhost'");
    }
};

// The table components name Paradox tables; on a server the name is found as written,
// then without regard to case, with a trailing ".DB" of any case dropped.
TEST_P(OdbcTableTest, NamesAreFoundByCaseAndWithTheirExtension) {
    CreateTable("TakipData", 2);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    for (const char* name : {"TakipData", "TakipData.DB", "takipdata", "TAKIPDATA.db", "takipData.Db"}) {
        SCOPED_TRACE(name);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open(name, &cursor), code::Ok) << ErrorTexts(code::Ok);
        EXPECT_EQ(Count(cursor), 2);
        EXPECT_EQ(engine_->CloseCursor(&cursor), code::Ok);
    }
}

TEST_P(OdbcTableTest, NamesThatLeadNowhereFailTheOpen) {
    CreateTable("TakipData", 2);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    const struct {
        const char* name;
        engine::Result expected;
    } cases[] = {
        {"TakipData3.DB", code::TableNotFound}, {"Takip", code::TableNotFound},
        {"Takip%", code::TableNotFound},        {"TakipDat_", code::TableNotFound},
        {".DB", code::InvalidTableName},        {"", code::InvalidTableName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::CursorHandle cursor{};
        EXPECT_EQ(Open(c.name, &cursor), c.expected) << ErrorTexts(code::Ok);
        EXPECT_EQ(cursor, engine::CursorHandle::Null);
    }
}

// Names the driver must quote reach the count whole: blanks, quotes of every kind.
TEST_P(OdbcTableTest, NamesWithQuotesAndBlanksAreCounted) {
    const std::string quote = OnMariaDb() ? "`" : "\"";
    for (const std::string& name :
         {std::string("Takip Data"), std::string("Takip`Data"), std::string("Takip\"Data")}) {
        SCOPED_TRACE(name);
        std::string quoted = quote;
        for (const char c : name) {
            quoted += c;
            if (std::string(1, c) == quote) {
                quoted += c;
            }
        }
        quoted += quote;
        Admin().Exec("CREATE TABLE " + quoted + " (id INTEGER PRIMARY KEY)");
        Admin().InsertIds(quoted, 1, 3);
    }
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    for (const char* name : {"Takip Data.DB", "Takip`Data", "Takip\"Data.DB"}) {
        SCOPED_TRACE(name);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open(name, &cursor), code::Ok) << ErrorTexts(code::Ok);
        EXPECT_EQ(Count(cursor), 3);
    }
}

// A name is tried as written first, then without its ".DB", then each of them by Unicode's
// case folding: a table named with the extension is reached beside its neighbour without
// it, and Turkish capitals find Turkish small letters.
TEST_P(OdbcTableTest, NamesAreTriedAsWrittenThenWithoutTheExtensionThenFolded) {
    CreateTable(Quoted("TakipData.DB"), 2);
    CreateTable(Quoted("TakipData"), 3);
    CreateTable(Quoted("Türkçe ğüşı"), 4);
    CreateTable(Quoted("ΣΟΦΊΑ"), 5);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    const struct {
        const char* name;
        engine::Result expected;
        std::int32_t count;
    } cases[] = {
        {"TakipData.DB", code::Ok, 2},
        {"TakipData", code::Ok, 3},
        {"takipdata.db", code::Ok, 2}, // the whole name folded before the unextended one
        {"TÜRKÇE ĞÜŞI", code::Ok, 4},
        {"türkçe ğüşı.DB", code::Ok, 4},
        {"TURKCE GUSI", code::TableNotFound, -1},
        {"σοφία", code::Ok, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open(c.name, &cursor), c.expected) << ErrorTexts(code::Ok);
        if (c.expected == code::Ok) {
            EXPECT_EQ(Count(cursor), c.count);
            EXPECT_EQ(engine_->CloseCursor(&cursor), code::Ok);
        }
    }
}

// MariaDB keeps the case of table names on Linux, and PostgreSQL that of quoted ones, so
// two tables can differ by case alone: the one written exactly wins, and a name that
// matches both only by case is ambiguous, naming both.
TEST_P(OdbcTableTest, TablesThatDifferByCaseAloneAreAmbiguous) {
    if (!OnServer()) {
        GTEST_SKIP() << "SQLite's table names do not differ by case";
    }
    CreateTable(Quoted("Takip"), 1);
    CreateTable(Quoted("TAKIP"), 2);
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TAKIP.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
    engine::CursorHandle other{};
    EXPECT_EQ(Open("takip", &other), code::AmbiguousTable);
    const std::string texts = ErrorTexts(code::AmbiguousTable);
    EXPECT_NE(texts.find("Takip"), std::string::npos) << texts;
    EXPECT_NE(texts.find("TAKIP"), std::string::npos) << texts;
}

// A login that may read one table and not another: the other fails its open, with
// the server's reason or as a table the login cannot see, and the first one counts.
TEST_P(OdbcTableTest, ATableTheLoginMayNotReadFailsItsOpen) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "SQLite has no logins";
    }
    CreateTable("TakipData", 2);
    CreateTable("Secret", 5);
    LetReadOnly("TakipData");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
    engine::CursorHandle secret{};
    const engine::Result result = Open("Secret.DB", &secret);
    EXPECT_TRUE(result == code::TableNotFound || result == code::ServerRejected) << ErrorTexts(result);
    EXPECT_EQ(secret, engine::CursorHandle::Null);
}

// A table whose SELECT right is taken away after its open (a right on the table, which
// the server checks at every statement): its counts fail, and the components show -1.
TEST_P(OdbcTableTest, ARightTakenAwayAfterTheOpenFailsTheCounts) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "SQLite has no logins";
    }
    CreateTable("TakipData", 2);
    LetReadOnly("TakipData");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 2);
    Admin().Exec("REVOKE SELECT ON " + Database() + ".TakipData FROM '" + Login() + "'@'localhost'");
    const BothCounts counts = CountBoth(cursor);
    EXPECT_NE(counts.exact_code, code::Ok);
    EXPECT_NE(counts.plain_code, code::Ok);
    EXPECT_EQ(Count(cursor), -1);
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcTableTest,
                         ::testing::Values(Backend::MariaDB, Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
} // namespace odbctest
