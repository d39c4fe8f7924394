#include "OdbcEnvironment.h"
#include "OdbcFixture.h"

#include <filesystem>

namespace odbctest {
namespace {

namespace code = engine::code;
namespace fs = std::filesystem;

// SQLite files, named by the alias's DATABASE NAME or by a data source alone.
class OdbcFileTest : public OdbcFixture {
protected:
    // A SQLite file at `path` with a table TakipData of `rows` rows, as another program
    // makes it.
    static void MakeFile(const std::string& path, std::int64_t rows) {
        OdbcSql writer("DRIVER=" + OdbcDriverLibrary("libsqlite3odbc.so") + ";DATABASE=" + path + ";");
        writer.Exec("CREATE TABLE TakipData (id INTEGER PRIMARY KEY)");
        writer.InsertIds("TakipData", 1, rows);
    }
    // The same made beside `path` and renamed over it, as a program that replaces a file
    // whole does.
    void ReplaceFile(const std::string& path, std::int64_t rows) {
        const std::string made = folder_ / "replacement.db";
        fs::remove(made);
        MakeFile(made, rows);
        fs::rename(made, path);
    }

    // The alias that reaches `path`: by DATABASE NAME, or, for the data source's own file,
    // by the data source alone.
    void WriteAliasFor(const std::string& path) {
        WriteConfig(path == OdbcEnvironment::SqliteDsnFile()
                        ? std::string("ODBC DSN = ") + OdbcEnvironment::SqliteDsn + "\n"
                        : "ODBC DRIVER = SQLite3\nDATABASE NAME = " + path + "\n");
    }
};

// No driver is asked to open a file that is not there, which SQLite's would make: not
// beside the others, not under an empty mount point whose share is not mounted, not
// through a data source. The open fails saying so, and nothing is made.
TEST_P(OdbcFileTest, AMissingFileFailsTheOpenAndIsNeverMade) {
    const std::string mount = folder_ / "share";
    fs::create_directory(mount);
    fs::remove(OdbcEnvironment::SqliteDsnFile());
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {folder_ / "missing.db", "the database file does not exist"},
        {mount + "/vorn/takip.db", "the database file does not exist"},
        {mount + "/takip.db", "the database file does not exist"},
        {mount, "the database file is not a file"},
        {OdbcEnvironment::SqliteDsnFile(), "may not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteAliasFor(c.path);
        const engine::Result result = OpenDatabase();
        EXPECT_EQ(result, code::ServerConnectFailed);
        EXPECT_NE(ErrorTexts(result).find(c.said), std::string::npos) << ErrorTexts(result);
    }
    EXPECT_TRUE(fs::is_empty(mount));
    EXPECT_FALSE(fs::exists(folder_ / "missing.db"));
    EXPECT_FALSE(fs::exists(OdbcEnvironment::SqliteDsnFile()));
}

// A file replaced under an open table (a new one renamed over it) is counted afresh; a
// file deleted fails both counts, -1, saying so, instead of counting what the old file
// held; a file back is counted again, all without opening anything anew. Whether the
// alias or the data source names the file.
TEST_P(OdbcFileTest, AFileReplacedOrDeletedIsFollowed) {
    for (const std::string& path : {Database(), OdbcEnvironment::SqliteDsnFile()}) {
        SCOPED_TRACE(path);
        fs::remove(path);
        MakeFile(path, 3);
        WriteAliasFor(path);
        ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
        engine::CursorHandle cursor{};
        ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
        EXPECT_EQ(Count(cursor), 3);

        ReplaceFile(path, 8);
        EXPECT_EQ(Count(cursor), 8);

        fs::remove(path);
        std::int32_t count = 0;
        EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::ServerConnectFailed);
        std::string texts = ErrorTexts(code::ServerConnectFailed);
        EXPECT_NE(texts.find("the database file is gone"), std::string::npos) << texts;
        EXPECT_NE(texts.find(path), std::string::npos) << texts;
        // Until it is back, every count says that it is not there.
        EXPECT_EQ(engine_->GetRecordCount(cursor, &count), code::ServerConnectFailed);
        texts = ErrorTexts(code::ServerConnectFailed);
        EXPECT_NE(texts.find("the database file does not exist"), std::string::npos) << texts;
        EXPECT_NE(texts.find(path), std::string::npos) << texts;
        EXPECT_EQ(Count(cursor), -1);
        EXPECT_FALSE(fs::exists(path));

        MakeFile(path, 5);
        EXPECT_EQ(Count(cursor), 5);
        EXPECT_EQ(engine_->CloseCursor(&cursor), code::Ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcFileTest, ::testing::Values(Backend::SQLite), BackendName);

} // namespace
} // namespace odbctest
