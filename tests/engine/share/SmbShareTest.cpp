#include "SmbShare.h"

#include "HttpExchange.h"
#include "MetricsText.h"
#include "PxWriter.h"
#include "ScopedEnv.h"
#include "ServeProcess.h"
#include "TempFolder.h"
#include "ToolProcess.h"
#include "engine/TableAccess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// Tables on a real SMB share (smbd on the loopback address, mounted through smbnetfs)
// that the server's side writes, as the other machine writes it.
namespace {

using namespace std::chrono_literals;
using engine::CountMethod;
using tables::test::PxWriter;
namespace code = engine::code;

constexpr const char* T1 = R"(alias="Vorn2002",table="TakipData.DB")";

class SmbShareTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!sharetest::SmbShare::Available(&why)) {
            GTEST_SKIP() << why;
        }
        share_ = std::make_unique<sharetest::SmbShare>(folder_ / "server", folder_ / "state");
        folder_.Write("aliases.conf", "[Vorn2002]\nTYPE = STANDARD\nPATH = " + share_->Client() + "\n");
        env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
        ASSERT_TRUE(PxWriter::Create(share_->ServerPath("TakipData.DB"), 8));
        engine_ = engine::CreateEngine();
        engine::SessionHandle session = engine::SessionHandle::Null;
        ASSERT_EQ(engine::StartSession(*engine_, &session), code::Ok);
        ASSERT_EQ(engine::OpenNamedDatabase(*engine_, "Vorn2002", {}, {}, &database_), code::Ok);
        engine::CountOutcome failure;
        ASSERT_TRUE(engine::OpenTableToCount(*engine_, database_, "TakipData.DB", &cursor_, &failure))
            << failure.failure;
    }
    void TearDown() override {
        if (engine_) {
            engine_->Exit();
        }
    }
    engine::CountOutcome Count() { return engine::CountTable(*engine_, cursor_); }
    bool Append(int records) { return PxWriter::Append(share_->ServerPath("TakipData.DB"), records); }

    // The serve page's count of TakipData.DB once it is `count`, within `time`.
    static bool ServeReaches(int port, const std::string& count, std::chrono::seconds time) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto samples = Samples(Get(port, "/metrics").body, "dbengine_table_records");
            if (samples.count(T1) != 0 && samples.at(T1) == count) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    TempFolder folder_;
    ScopedEnv env_;
    std::unique_ptr<sharetest::SmbShare> share_;
    std::unique_ptr<engine::Engine> engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    engine::CursorHandle cursor_ = engine::CursorHandle::Null;
};

TEST_F(SmbShareTest, AHeldTableFollowsAppendsOnTheServer) {
    EXPECT_EQ(Count().records, 8);
    // Within the first block, and then past it, as the file grows.
    for (const auto& [records, total] : {std::pair{10, 18}, std::pair{200, 218}, std::pair{1, 219}}) {
        ASSERT_TRUE(Append(records));
        const engine::CountOutcome outcome = Count();
        EXPECT_EQ(outcome.records, total) << outcome.failure;
        EXPECT_EQ(outcome.method, CountMethod::Exact);
    }
}

TEST_F(SmbShareTest, ServeFollowsAppendsOnTheServer) {
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1", "Vorn2002:TakipData.DB"},
                       folder_ / "serve.err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    ASSERT_TRUE(ServeReaches(port, "8", 10s)) << serve.Log();
    ASSERT_TRUE(Append(5));
    EXPECT_TRUE(ServeReaches(port, "13", 5s)) << serve.Log();
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
}

// smbd stopped under a running monitor and started again: every count says -1, none
// waiting past the budget, and the client's reason comes once its look has ended
// (smbnetfs answers within about a second a look); everything counts again by itself,
// held tables and all, once the client has made its connection again, a few seconds
// after the server is back.
TEST_F(SmbShareTest, CountsFailWhileTheServerIsDownAndComeBackByThemselves) {
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1", "Vorn2002:TakipData.DB"},
                       folder_ / "serve.err");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();
    ToolProcess watch(DBENGINE_TOOL, {"count", "--watch", "1", "Vorn2002", "TakipData.DB"},
                      folder_ / "watch.err");
    ASSERT_TRUE(ServeReaches(port, "8", 10s)) << serve.Log();
    EXPECT_EQ(Count().records, 8);

    share_->StopServer();
    // Each count waits for the share at most the engine's budget (a quarter of a second);
    // the client's own reason comes with a later count, once the look under way has ended.
    engine::CountOutcome held_down;
    for (int tick = 0; tick < 20 && held_down.failure.find("Input/output error") == std::string::npos;
         ++tick) {
        const auto start = std::chrono::steady_clock::now();
        held_down = Count();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(held_down.records, -1);
        std::this_thread::sleep_for(1500ms);
    }
    EXPECT_NE(held_down.failure.find("Input/output error"), std::string::npos) << held_down.failure;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Samples(Get(port, "/metrics").body, "dbengine_table_up")[T1] != "0" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Samples(Get(port, "/metrics").body, "dbengine_table_up")[T1], "0");

    // The writer goes on on the server's side while no client reaches it.
    ASSERT_TRUE(Append(3));
    share_->StartServer();
    engine::CountOutcome held_back;
    for (int second = 0; second < 30 && held_back.records != 11; ++second) {
        std::this_thread::sleep_for(1s);
        held_back = Count();
    }
    EXPECT_EQ(held_back.records, 11) << held_back.failure;
    EXPECT_TRUE(ServeReaches(port, "11", 30s)) << serve.Log();

    std::string rounds;
    for (int round = 0; round < 60 && rounds.find("\t11\n") == std::string::npos; ++round) {
        const std::optional<std::string> line = watch.ReadLine(5s);
        ASSERT_TRUE(line) << rounds;
        rounds += *line + "\n";
    }
    EXPECT_NE(rounds.find("\t-1\n"), std::string::npos) << rounds;
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(5s), 0);
    // A watch's round waits nine tenths of its second: a client that takes about a second
    // to give up on the server is a share that does not answer in time.
    const std::string said = folder_.Read("watch.err");
    EXPECT_TRUE(said.find("Input/output error") != std::string::npos ||
                said.find("did not answer") != std::string::npos ||
                said.find("has not answered") != std::string::npos)
        << said;
    EXPECT_NE(said.find("TakipData.DB: counted again"), std::string::npos) << said;
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
}

} // namespace
