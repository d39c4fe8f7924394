#include "HttpExchange.h"
#include "MetricsText.h"
#include "PxWriter.h"
#include "ServeProcess.h"
#include "TempFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

// "dbengine serve" as a program, over real Paradox tables that pxlib writes.
namespace {

using namespace std::chrono_literals;
using tables::test::PxWriter;

class ServeCommandTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data_);
        folder_.Write("aliases.conf", "[Vorn2002]\nPATH = " + data_ + "\n");
        ::setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBENGINE_CONFIG"); }

    TempFolder folder_;
    const std::string data_ = folder_ / "data";
};

constexpr const char* T1 = R"(alias="Vorn2002",table="TakipData.DB")";
constexpr const char* T4 = R"(alias="Vorn2002",table="TakipData4.DB")";

TEST_F(ServeCommandTest, CountsAsTablesGrowAndTellsEachChangeOnce) {
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData.DB", 100));
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData2.DB", 0));
    // Without an alias, the monitor's own three tables; TakipData4.DB is missing.
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1"}, folder_ / "err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();

    auto records =
        SamplesOnceThey(port, "dbengine_table_records", [](const auto& s) { return s.size() == 2; });
    EXPECT_EQ(records[T1], "100");
    const auto up = Samples(Get(port, "/metrics").body, "dbengine_table_up");
    EXPECT_EQ(up.at(T4), "0");

    ASSERT_TRUE(PxWriter::Append(data_ + "/TakipData.DB", 50));
    records = SamplesOnceThey(port, "dbengine_table_records",
                              [](const auto& s) { return s.count(T1) && s.at(T1) == "150"; });
    EXPECT_EQ(records[T1], "150");
    ASSERT_TRUE(PxWriter::Create(data_ + "/TakipData4.DB", 7));
    records = SamplesOnceThey(port, "dbengine_table_records", [](const auto& s) { return s.size() == 3; });
    EXPECT_EQ(records[T4], "7");

    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
    // One line to start, one when TakipData4.DB could not be read, one when it came back,
    // however many rounds ran in between.
    const std::string log = serve.Log();
    EXPECT_EQ(log, "dbengine: serving 1 alias(es) every 1 s on http://127.0.0.1:" + std::to_string(port) +
                       "/metrics\n"
                       "dbengine: Vorn2002: TakipData4.DB: Table does not exist.; " +
                       data_ +
                       "/TakipData4.DB\n"
                       "dbengine: Vorn2002: TakipData4.DB: counted again\n");
}

TEST_F(ServeCommandTest, ProtectedTablesTakeTheirPasswordsFromThePasswordFile) {
    ASSERT_TRUE(PxWriter::Create(data_ + "/Locked.DB", 12, "Sesame-Ledger-9"));
    folder_.Write("passwords", "Sesame-Ledger-9\n");
    ASSERT_EQ(::chmod((folder_ / "passwords").c_str(), 0600), 0);
    ServeProcess serve(
        {"--listen=127.0.0.1:0", "--password-file", folder_ / "passwords", "Vorn2002:Locked.DB"},
        folder_ / "err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    const auto records =
        SamplesOnceThey(port, "dbengine_table_records", [](const auto& s) { return !s.empty(); });
    EXPECT_EQ(records.at(R"(alias="Vorn2002",table="Locked.DB")"), "12");
    const HttpAnswer page = Get(port, "/metrics");
    EXPECT_EQ(page.body.find("Sesame"), std::string::npos);
    serve.Process().Signal(SIGINT);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
    EXPECT_EQ(serve.Log().find("Sesame"), std::string::npos);
}

TEST_F(ServeCommandTest, WhatCannotBeHadStopsTheStartWithOneLine) {
    folder_.Write("open-passwords", "x\n");
    ASSERT_EQ(::chmod((folder_ / "open-passwords").c_str(), 0644), 0);
    folder_.Write("web.yml", "basic_auth_users:\n  prometheus: plain-text\n");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const Case cases[] = {
        {{"--password-file", folder_ / "open-passwords"}, 1, "chmod 600"},
        {{"--web.config.file", folder_ / "web.yml"}, 1, "not a bcrypt hash"},
        {{"--web.config.file", folder_ / "none.yml"}, 1, "cannot read"},
        {{"--interval", "0"}, 2, "--interval takes a whole number of seconds from 1 to 86400"},
        {{"--interval", "86401"}, 2, "from 1 to 86400"},
        {{"--listen", "localhost"}, 2, "--listen takes HOST:PORT"},
        {{"--listen", "example.org:80"}, 2, "numeric address"},
        {{"--listen", "127.0.0.1:65536"}, 2, "--listen takes"},
        {{"Vorn2002"}, 2, "ALIAS:TABLE[,TABLE...]"},
        {{"Vorn2002:A.DB,,B.DB"}, 2, "ALIAS:TABLE[,TABLE...]"},
        {{"Vorn2002:A.DB", "Vorn2002:B.DB"}, 2, "named twice"},
        {{"--bogus"}, 2, "unknown option '--bogus' for serve"},
        {{"--watch", "5"}, 2, "--watch belongs to count, not serve"},
    };
    for (const Case& each : cases) {
        std::vector<std::string> args{"--listen", "127.0.0.1:0"};
        args.insert(args.end(), each.args.begin(), each.args.end());
        ServeProcess serve(args, folder_ / "err");
        EXPECT_EQ(serve.Process().Wait(10s), each.exit_code) << each.args.front();
        const std::string log = serve.Log();
        EXPECT_NE(log.find(each.message), std::string::npos) << each.args.front() << ": " << log;
        EXPECT_EQ(log.find("serving"), std::string::npos) << log;
    }
}

TEST_F(ServeCommandTest, HelpListsTheOptions) {
    ServeProcess serve({"--help"}, folder_ / "err");
    std::string out;
    for (std::optional<std::string> line; (line = serve.Process().ReadLine(5s));) {
        out += *line + "\n";
    }
    EXPECT_EQ(serve.Process().Wait(5s), 0);
    for (const char* option : {"--listen", "--interval", "--password-file", "--web.config.file"}) {
        EXPECT_NE(out.find(option), std::string::npos) << out;
    }
}

} // namespace
