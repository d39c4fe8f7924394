#include "HttpExchange.h"
#include "MetricsText.h"
#include "PxWriter.h"
#include "ServeProcess.h"
#include "ShareFixture.h"
#include "ToolProcess.h"

#include <csignal>
#include <set>
#include <thread>

// `dbengine count --watch` and `dbengine serve` on tables of a share whose client keeps
// pages from open to open: each round counts what the server holds.
namespace {

using namespace std::chrono_literals;
using tables::test::PxWriter;

constexpr const char* T1 = R"(alias="Vorn2002",table="TakipData.DB")";
constexpr const char* T2 = R"(alias="Vorn2002",table="TakipData2.DB")";

class ShareToolTest : public ShareFixture {
protected:
    void SetUp() override {
        ShareFixture::SetUp();
        Mount("kept");
        if (!IsSkipped()) {
            ASSERT_TRUE(PxWriter::Create(Server("TakipData.DB"), 30));
            ASSERT_TRUE(PxWriter::Create(Server("TakipData2.DB"), 4));
        }
    }
};

TEST_F(ShareToolTest, WatchCountsAnAppendOnTheServerInTheNextRound) {
    ToolProcess watch(DBENGINE_TOOL,
                      {"count", "--watch", "1", share_->Client(), "TakipData.DB", "TakipData2.DB"},
                      folder_ / "watch.err");
    const std::optional<std::string> first = watch.ReadLine(5s);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("\t30\t4"), std::string::npos) << *first;
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 5));
    // The round under way may have read before the append; the one after it has not.
    std::string seen;
    for (int round = 0; round < 2; ++round) {
        const std::optional<std::string> line = watch.ReadLine(5s);
        ASSERT_TRUE(line);
        seen += *line + "\n";
    }
    EXPECT_NE(seen.find("\t35\t4\n"), std::string::npos) << seen;
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(5s), 0);
}

TEST_F(ShareToolTest, ServeCountsAnAppendOnTheServerWithinARound) {
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1", "Vorn2002:TakipData.DB,TakipData2.DB"},
                       folder_ / "serve.err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    const auto records = [&] { return Samples(Get(port, "/metrics").body, "dbengine_table_records"); };
    const auto reaches = [&](const std::string& count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto samples = records(); samples.count(T1) != 0 && samples.at(T1) == count) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    ASSERT_TRUE(reaches("30")) << serve.Log();
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 5));
    EXPECT_TRUE(reaches("35")) << serve.Log();
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
}

// A watch through a share that stops answering keeps its rounds coming, one a second,
// each with its own time stamp and -1 for every table, and tells why once; the counts come
// back by themselves once the share answers again.
TEST_F(ShareToolTest, WatchKeepsItsRoundsComingWhileTheShareIsBlocked) {
    ToolProcess watch(DBENGINE_TOOL,
                      {"count", "--watch", "1", share_->Client(), "TakipData.DB", "TakipData2.DB"},
                      folder_ / "watch.err");
    const std::optional<std::string> first = watch.ReadLine(5s);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("\t30\t4"), std::string::npos) << *first;

    share_->Tell("block");
    std::vector<std::string> rounds;
    for (int round = 0; round < 6; ++round) {
        const std::optional<std::string> line = watch.ReadLine(2500ms);
        ASSERT_TRUE(line) << "no round " << round << " while the share is blocked";
        rounds.push_back(*line);
    }
    // The round under way when the share stopped may still have counted.
    std::set<std::string> stamps;
    for (std::size_t round = 1; round < rounds.size(); ++round) {
        EXPECT_NE(rounds[round].find("\t-1\t-1"), std::string::npos) << rounds[round];
        stamps.insert(rounds[round].substr(0, rounds[round].find('\t')));
    }
    EXPECT_GE(stamps.size(), rounds.size() - 2);

    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 5));
    share_->Tell("release");
    std::string seen;
    for (int round = 0; round < 6 && seen.find("\t35\t4\n") == std::string::npos; ++round) {
        const std::optional<std::string> line = watch.ReadLine(5s);
        ASSERT_TRUE(line) << seen;
        seen += *line + "\n";
    }
    EXPECT_NE(seen.find("\t35\t4\n"), std::string::npos) << seen;
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(5s), 0);
    const std::string said = folder_.Read("watch.err");
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
    EXPECT_NE(said.find(" again\n"), std::string::npos) << said;
}

// serve through a share that stops answering: every scrape is answered at once, the
// tables go down within a few rounds, the rounds stay short (the cursor of a count that
// the share holds is kept, so that no round waits for an open behind it), and the
// counts come back by themselves.
TEST_F(ShareToolTest, ServeStaysFastAndMarksTheTablesDownWhileTheShareIsBlocked) {
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1", "Vorn2002:TakipData.DB,TakipData2.DB"},
                       folder_ / "serve.err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    const auto reaches = [&](const std::string& count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto samples = Samples(Get(port, "/metrics").body, "dbengine_table_records");
            if (samples.count(T1) != 0 && samples.at(T1) == count) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    ASSERT_TRUE(reaches("30")) << serve.Log();

    const auto rounds = [](const HttpAnswer& page) {
        return std::stoi(Samples(page.body, "dbengine_rounds_total")[R"(alias="Vorn2002")"]);
    };
    share_->Tell("block");
    bool down = false;
    const auto blocked = std::chrono::steady_clock::now();
    const int rounds_before = rounds(Get(port, "/metrics"));
    int rounds_after = rounds_before;
    while (std::chrono::steady_clock::now() - blocked < 6s) {
        const HttpAnswer page = Get(port, "/metrics");
        EXPECT_EQ(page.status, 200);
        EXPECT_LT(page.took, 1s);
        const auto up = Samples(page.body, "dbengine_table_up");
        down = up.count(T1) != 0 && up.at(T1) == "0" && up.count(T2) != 0 && up.at(T2) == "0";
        rounds_after = rounds(page);
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(down) << serve.Log();
    // A round a second and a little more: the first count waits its second, the rest fail
    // at once, and nothing waits for an open.
    EXPECT_GE(rounds_after - rounds_before, 3);

    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 5));
    share_->Tell("release");
    EXPECT_TRUE(reaches("35")) << serve.Log();
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
}

} // namespace
