#include "HttpExchange.h"
#include "MetricsText.h"
#include "PxWriter.h"
#include "ServeProcess.h"
#include "ShareFixture.h"
#include "ToolProcess.h"

#include <csignal>
#include <thread>

// `dbengine count --watch` and `dbengine serve` on tables of a share whose client keeps
// pages from open to open: each round counts what the server holds.
namespace {

using namespace std::chrono_literals;
using tables::test::PxWriter;

constexpr const char* T1 = R"(alias="Vorn2002",table="TakipData.DB")";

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

} // namespace
