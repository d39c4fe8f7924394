#include "HttpExchange.h"
#include "MariaDbServer.h"
#include "MetricsText.h"
#include "OdbcSql.h"
#include "ServeProcess.h"
#include "TempFolder.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// "dbengine serve" over a SQLite file that another program replaces and deletes: the old
// count never stays with up 1.
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* T1 = R"(alias="Vorn2002",table="TakipData.DB")";

class ServeSqliteTest : public testing::Test {
protected:
    void SetUp() override {
        folder_.Write("aliases.conf", "[Vorn2002]\nTYPE = ODBC\nODBC DRIVER = " +
                                          odbctest::OdbcDriverLibrary("libsqlite3odbc.so") +
                                          "\nDATABASE NAME = " + file_ + "\n");
        ::setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBENGINE_CONFIG"); }

    // The monitor's three tables in a new file at `path`, the first of `rows` rows.
    static void MakeFile(const std::string& path, std::int64_t rows) {
        odbctest::OdbcSql writer("DRIVER=" + odbctest::OdbcDriverLibrary("libsqlite3odbc.so") +
                                 ";DATABASE=" + path + ";");
        for (const char* table : {"TakipData", "TakipData2", "TakipData4"}) {
            writer.Exec(std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY)");
        }
        writer.InsertIds("TakipData", 1, rows);
    }

    static auto Is(const std::string& value) {
        return
            [value](const std::map<std::string, std::string>& s) { return s.count(T1) && s.at(T1) == value; };
    }

    TempFolder folder_;
    const std::string file_ = folder_ / "takip.db";
};

TEST_F(ServeSqliteTest, AFileReplacedIsCountedAfreshAndADeletedOneIsDown) {
    MakeFile(file_, 3);
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1"}, folder_ / "err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    EXPECT_EQ(SamplesOnceThey(port, "dbengine_table_records", Is("3"))[T1], "3");

    const std::string replacement = folder_ / "new.db";
    MakeFile(replacement, 10);
    fs::rename(replacement, file_);
    EXPECT_EQ(SamplesOnceThey(port, "dbengine_table_records", Is("10"))[T1], "10");
    EXPECT_EQ(Samples(Get(port, "/metrics").body, "dbengine_table_up")[T1], "1");

    fs::remove(file_);
    EXPECT_EQ(SamplesOnceThey(port, "dbengine_table_up", Is("0"))[T1], "0");
    EXPECT_EQ(Samples(Get(port, "/metrics").body, "dbengine_table_records").count(T1), 0U);
    EXPECT_FALSE(fs::exists(file_));

    MakeFile(file_, 4);
    EXPECT_EQ(SamplesOnceThey(port, "dbengine_table_records", Is("4"))[T1], "4");
    EXPECT_EQ(Samples(Get(port, "/metrics").body, "dbengine_table_up")[T1], "1");

    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
    // The exact count finds the file gone, the plain one that it does not exist: the line
    // names the file and says which.
    const std::string log = serve.Log();
    const std::size_t down =
        log.find("TakipData.DB: Cannot connect to the database server.; the database file ");
    EXPECT_NE(down, std::string::npos) << log;
    EXPECT_NE(log.find(file_, down), std::string::npos) << log;
    EXPECT_NE(log.find("TakipData.DB: counted again"), std::string::npos) << log;
}

} // namespace
