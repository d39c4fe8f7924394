#include "ClusterEnvironment.h"
#include "ServerFixture.h"

namespace pgtest {
namespace {

namespace code = engine::code;

class ServerTableTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Admin().Exec(R"(
            CREATE TABLE "TakipData" (id int);
            INSERT INTO "TakipData" SELECT generate_series(1, 3);
            CREATE TABLE takipdata2 (id int);
            INSERT INTO takipdata2 SELECT generate_series(1, 5);
            CREATE TABLE "Twin" (id int);
            CREATE TABLE "TWIN" (id int);
            INSERT INTO "Twin" VALUES (1);
            CREATE VIEW takipview AS SELECT id FROM takipdata2 WHERE id > 1;
            CREATE TABLE parted (id int) PARTITION BY RANGE (id);
            CREATE TABLE parted_low PARTITION OF parted FOR VALUES FROM (0) TO (10);
            CREATE TABLE parted_high PARTITION OF parted FOR VALUES FROM (10) TO (100);
            INSERT INTO parted SELECT generate_series(5, 14);
            CREATE TABLE "we""ird; --" (id int);
            INSERT INTO "we""ird; --" VALUES (1), (2);
            CREATE TABLE victim (id int);
            INSERT INTO victim VALUES (1), (2), (3), (4);
            CREATE SCHEMA other;
            GRANT USAGE ON SCHEMA other TO )" +
                     Role() + R"(;
            CREATE TABLE other.elsewhere (id int);
            GRANT SELECT ON other.elsewhere TO )" +
                     Role() + R"(;
            INSERT INTO other.elsewhere VALUES (1), (2), (3), (4), (5), (6), (7);
            CREATE TABLE "Literal.DB" (id int);
            INSERT INTO "Literal.DB" VALUES (1), (2);
            CREATE TABLE "Literal" (id int);
            INSERT INTO "Literal" SELECT generate_series(1, 6);
            CREATE TABLE "Türkçe ğüşı" (id int);
            INSERT INTO "Türkçe ğüşı" SELECT generate_series(1, 8);
            CREATE TABLE "ΣΟΦΊΑ" (id int);
            INSERT INTO "ΣΟΦΊΑ" SELECT generate_series(1, 9);
        )");
    }

    // The exact count of the table a name opens, or the code of the failed open.
    struct Opened {
        engine::Result code;
        std::int32_t exact;
    };
    // Goes straight to GetExactRecordCount, without the fallback of Count, so a plain count cannot
    // stand in for a failed exact one. A failed open must leave the cursor Null and gives -1 as
    // the count.
    Opened OpenAndCount(const std::string& name) {
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        const engine::Result result = Open(name, &cursor);
        if (result != code::Ok) {
            EXPECT_EQ(cursor, engine::CursorHandle::Null);
            return {result, -1};
        }
        std::int32_t count = -1;
        EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok) << name;
        engine_->CloseCursor(&cursor);
        return {result, count};
    }
};

TEST_F(ServerTableTest, FindsTablesByTheirLocalNames) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    struct Case {
        const char* name;
        engine::Result code;
        std::int32_t exact;
    };
    const Case cases[] = {
        {"TakipData.DB", code::Ok, 3},         // as written, ".DB" dropped
        {"TakipData", code::Ok, 3},            // without the local suffix
        {"takipdata.db", code::Ok, 3},         // another case, suffix in any case
        {"TAKIPDATA2.DB", code::Ok, 5},        // unquoted, so stored in lower case
        {"Twin.DB", code::Ok, 1},              // as written beats other cases
        {"twin.DB", code::AmbiguousTable, -1}, // "Twin" and "TWIN"
        {"Missing.DB", code::TableNotFound, -1},
        {"TakipView.DB", code::Ok, 4},          // a view
        {"Parted.DB", code::Ok, 10},            // a partitioned table counts its parts
        {"we\"ird; --", code::Ok, 2},           // quoted where it is named
        {"elsewhere", code::TableNotFound, -1}, // not on the search path
        {".DB", code::InvalidTableName, -1},
        {"Literal.DB", code::Ok, 2},              // a table named with the extension, as written
        {"Literal", code::Ok, 6},                 // ... and its neighbour without it
        {"LITERAL.DB", code::Ok, 2},              // folded, the whole name before the unextended
        {"TÜRKÇE ĞÜŞI.DB", code::Ok, 8},          // Turkish capitals find Turkish small letters
        {"türkçe ğüşı", code::Ok, 8},             // ... and the name as written
        {"TURKCE GUSI", code::TableNotFound, -1}, // other letters are other letters
        {"σοφία", code::Ok, 9},                   // Greek, by Unicode's folding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = OpenAndCount(c.name);
        EXPECT_EQ(opened.code, c.code) << ErrorTexts(opened.code);
        EXPECT_EQ(opened.exact, c.exact);
    }
}

// A database whose encoding is not UTF-8 cannot hold every Unicode partner of a letter
// (the Kelvin sign of a K): its names are folded by ASCII letters alone, and the look-up
// still works.
TEST_F(ServerTableTest, ADatabaseThatIsNotUtf8FoldsAsciiLettersAlone) {
    const std::string latin = Database() + "_latin1";
    {
        PgSql server(ClusterEnvironment::Cluster(), "postgres");
        server.Exec("CREATE DATABASE " + latin +
                    " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    }
    {
        PgSql admin(ClusterEnvironment::Cluster(), latin);
        // The whole text of one call is read in the session's encoding before any of it runs.
        admin.Exec("SET client_encoding = 'UTF8'");
        admin.Exec("CREATE TABLE \"TakipData\" (id int); INSERT INTO "
                   "\"TakipData\" VALUES (1), (2);"
                   "CREATE TABLE \"Çizelge\" (id int); INSERT INTO \"Çizelge\" VALUES (1);"
                   "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
                   Role());
    }
    const PgCluster& cluster = ClusterEnvironment::Cluster();
    WriteAliases("[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster.SocketFolder() + "\nPORT = " +
                 cluster.PortText() + "\nDATABASE NAME = " + latin + "\nUSER NAME = " + Role() + "\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    EXPECT_EQ(OpenAndCount("TAKIPDATA.DB").exact, 2);
    const Opened written = OpenAndCount("Çizelge");
    EXPECT_EQ(written.code, code::Ok) << ErrorTexts(written.code);
    EXPECT_EQ(written.exact, 1);
    EXPECT_EQ(OpenAndCount("çizelge").code, code::TableNotFound);
}

// The names try to break out of a quoted identifier, a string literal and a bare statement. The
// last two name real tables with their schema, but a name is taken whole, dot included, so they
// are not found either.
TEST_F(ServerTableTest, HostileNamesFindNothingAndChangeNothing) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const char* names[] = {
        "victim\"; DROP TABLE victim; --", "victim' OR '1'='1",   "victim; DELETE FROM victim; --.DB",
        "x\"); DROP TABLE victim; --",     "pg_catalog.pg_class", "public.victim",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenAndCount(name).code, code::TableNotFound);
    }
    // Asked over the superuser's own connection, so the answer does not depend on the engine: the
    // four rows must still be there.
    EXPECT_EQ(Admin().Scalar("SELECT count(*) FROM victim"), "4");
}

TEST_F(ServerTableTest, TheAliasSchemaReplacesTheSearchPath) {
    // Writes the alias again and restarts the engine, so it has to come before OpenDatabase.
    WriteAlias("SCHEMA NAME = other\n");
    ASSERT_EQ(OpenDatabase(), code::Ok);
    EXPECT_EQ(OpenAndCount("Elsewhere.DB").exact, 7);
    // With SCHEMA NAME set, public is no longer searched, though the table is there and the role
    // may read it.
    EXPECT_EQ(OpenAndCount("TakipData.DB").code, code::TableNotFound);
}

TEST_F(ServerTableTest, ARoleWithoutSelectFailsTheOpenWithTheServersText) {
    Admin().Exec("REVOKE SELECT ON \"TakipData\" FROM " + Role());
    // The default privileges give the role SELECT on the entire new table, so that is revoked
    // first and then granted for id alone.
    Admin().Exec("CREATE TABLE columns_only (id int, secret text); INSERT INTO columns_only VALUES (1, 'x');"
                 "REVOKE SELECT ON columns_only FROM " +
                 Role() + "; GRANT SELECT (id) ON columns_only TO " + Role());
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const Opened refused = OpenAndCount("TakipData.DB");
    // The missing right already shows at the open, not at the first count.
    EXPECT_EQ(refused.code, code::ServerRejected);
    EXPECT_NE(ErrorTexts(refused.code).find("permission denied for table TakipData"), std::string::npos)
        << ErrorTexts(refused.code);
    // A right to one column is enough to count the rows.
    EXPECT_EQ(OpenAndCount("columns_only").exact, 1);
}

TEST_F(ServerTableTest, OtherTableDriversAreRefused) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::OpenTableArgs args;
    args.database = database_handle_;
    args.table_name = "TakipData.DB";
    args.driver = "DBASE";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    EXPECT_EQ(engine_->OpenTable(args, &cursor), code::UnknownDriver);
    // Accepted although the table lives on the server, so callers that ask for this driver keep
    // working.
    args.driver = "paradox";
    EXPECT_EQ(engine_->OpenTable(args, &cursor), code::Ok);
    engine_->CloseCursor(&cursor);
}

} // namespace
} // namespace pgtest
