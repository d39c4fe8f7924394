#include "PxWriter.h"
#include "TempFolder.h"
#include "ToolProcess.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

// `dbengine count --watch`, run as a process and read while it runs.
namespace {

using namespace std::chrono_literals;
using tables::test::PxWriter;

// One round's line: the local time, then the counts.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

class DbengineWatchTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(data_); }

    // The rounds' counts until `expected` shows, at most a few rounds of one second on.
    bool CountsReach(ToolProcess& tool, const std::vector<std::string>& expected) {
        for (int round = 0; round < 5; ++round) {
            const std::optional<std::string> line = tool.ReadLine(5s);
            if (!line) {
                return false;
            }
            std::vector<std::string> fields = Fields(*line);
            EXPECT_TRUE(std::regex_match(fields.front(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
                << *line;
            if (std::vector<std::string>(fields.begin() + 1, fields.end()) == expected) {
                return true;
            }
        }
        return false;
    }

    TempFolder folder_;
    const std::string data_ = folder_ / "data";
    const std::string err_ = folder_ / "stderr";
};

TEST_F(DbengineWatchTest, EveryRoundCountsAgainUntilInterrupted) {
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData.DB", 1234));
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData2.DB", 0));
    ToolProcess tool(DBENGINE_TOOL,
                     {"count", "--watch", "1", data_, "TakipData.DB", "TakipData2.DB", "TakipData4.DB"},
                     err_);

    // A table that is missing is counted as -1, with the message a single count gives.
    ASSERT_TRUE(CountsReach(tool, {"1234", "0", "-1"}));
    ASSERT_TRUE(PxWriter::Append(data_ + "/TakipData2.DB", 5));
    EXPECT_TRUE(CountsReach(tool, {"1234", "5", "-1"}));
    // Each round opens the tables afresh, so one created later is counted from then on.
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData4.DB", 3));
    EXPECT_TRUE(CountsReach(tool, {"1234", "5", "3"}));

    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10s), 0);
    // The missing table was reported once, however many rounds it was missing, and
    // its return once.
    EXPECT_EQ(folder_.Read("stderr"), "dbengine: TakipData4.DB: Table does not exist.\r\n" + data_ +
                                          "/TakipData4.DB\ndbengine: TakipData4.DB: counted again\n");
}

TEST_F(DbengineWatchTest, InterruptAndTerminateBothEndCleanly) {
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData.DB", 7));
    for (const int signal : {SIGINT, SIGTERM}) {
        ToolProcess tool(DBENGINE_TOOL, {"count", "--watch=60", data_, "TakipData.DB"}, err_);
        ASSERT_TRUE(CountsReach(tool, {"7"})) << "signal " << signal;
        // The signal comes in the middle of the minute's wait, which it ends at once.
        tool.Signal(signal);
        EXPECT_EQ(tool.Wait(5s), 0) << "signal " << signal;
        EXPECT_EQ(tool.ReadLine(1s), std::nullopt) << "signal " << signal;
        EXPECT_EQ(folder_.Read("stderr"), "") << "signal " << signal;
    }
}

TEST_F(DbengineWatchTest, ADatabaseThatDoesNotOpenEndsTheWatchAtOnce) {
    ToolProcess tool(DBENGINE_TOOL, {"count", "--watch", "1", folder_ / "absent", "TakipData.DB"}, err_);
    EXPECT_EQ(tool.Wait(10s), 1);
    EXPECT_EQ(tool.ReadLine(1s), std::nullopt);
    EXPECT_NE(folder_.Read("stderr").find("dbengine: " + (folder_ / "absent") + ": "), std::string::npos);
}

// Each round opens the folder afresh: one renamed away is missed, and one put in its
// place is counted, not the old one that the first round opened.
TEST_F(DbengineWatchTest, AFolderReplacedUnderItsPathIsCountedAfresh) {
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData.DB", 7));
    ToolProcess tool(DBENGINE_TOOL, {"count", "--watch", "1", data_, "TakipData.DB"}, err_);
    ASSERT_TRUE(CountsReach(tool, {"7"}));

    std::filesystem::rename(data_, folder_ / "old");
    EXPECT_TRUE(CountsReach(tool, {"-1"}));
    const std::string fresh = folder_ / "fresh";
    std::filesystem::create_directories(fresh);
    ASSERT_TRUE(PxWriter::Create(fresh + "/TakipData.DB", 42));
    std::filesystem::rename(fresh, data_);
    EXPECT_TRUE(CountsReach(tool, {"42"}));
    // The old folder, still growing, is no longer what is counted.
    ASSERT_TRUE(PxWriter::Append(folder_ / "old/TakipData.DB", 5));
    EXPECT_TRUE(CountsReach(tool, {"42"}));

    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10s), 0);
    // The folder's absence was told once, and so was its return.
    const std::string err = folder_.Read("stderr");
    EXPECT_EQ(err.rfind("dbengine: " + data_ + ": ", 0), 0u) << err;
    const std::string tail = "\r\n" + data_ + "\r\nno such folder\ndbengine: " + data_ + ": opened again\n";
    ASSERT_GT(err.size(), tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
}

struct RefusedCase {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(DbengineWatchTest, ABadIntervalIsRefusedAsAUsageError) {
    const RefusedCase cases[] = {
        {{"--watch", "0"}, "--watch takes a whole number of seconds from 1 to 86400, not \"0\""},
        {{"--watch", "-5"}, "--watch takes a whole number of seconds from 1 to 86400, not \"-5\""},
        {{"--watch", "abc"}, "--watch takes a whole number of seconds from 1 to 86400, not \"abc\""},
        {{"--watch", "1.5"}, "--watch takes a whole number of seconds from 1 to 86400, not \"1.5\""},
        {{"--watch", "+3"}, "--watch takes a whole number of seconds from 1 to 86400, not \"+3\""},
        {{"--watch", "86401"}, "--watch takes a whole number of seconds from 1 to 86400, not \"86401\""},
        {{"--watch", "99999999999999999999"},
         "--watch takes a whole number of seconds from 1 to 86400, not \"99999999999999999999\""},
        {{"--watch="}, "--watch takes a whole number of seconds from 1 to 86400, not \"\""},
    };
    for (const RefusedCase& c : cases) {
        std::vector<std::string> args{"count"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {data_, "TakipData.DB"});
        ToolProcess tool(DBENGINE_TOOL, args, err_);
        EXPECT_EQ(tool.Wait(10s), 2) << c.message;
        EXPECT_EQ(tool.ReadLine(1s), std::nullopt) << c.message;
        EXPECT_EQ(folder_.Read("stderr"),
                  std::string("dbengine: ") + c.message + "\nTry 'dbengine --help' for more information.\n")
            << folder_.Read("stderr");
    }
    const RefusedCase misplaced[] = {
        {{"count", data_, "TakipData.DB", "--watch"}, "--watch needs a value, SECONDS"},
        {{"list", "--watch", "5"}, "--watch belongs to count, not list"},
    };
    for (const RefusedCase& c : misplaced) {
        ToolProcess tool(DBENGINE_TOOL, c.args, err_);
        EXPECT_EQ(tool.Wait(10s), 2) << c.message;
        EXPECT_EQ(folder_.Read("stderr").rfind(std::string("dbengine: ") + c.message + "\n", 0), 0u)
            << folder_.Read("stderr");
    }
}

} // namespace
