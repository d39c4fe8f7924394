#include "ShareFixture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

// The test share's own modes, which the tests of a share that answers slowly, stops
// answering or fails rely on: each acts on every operation that reaches the share.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TestShareTest : public ShareFixture {
protected:
    void SetUp() override {
        ShareFixture::SetUp();
        // Nothing cached, so that every stat reaches the share.
        Mount("none");
        if (!IsSkipped()) {
            std::ofstream(Server("file")) << "x";
        }
    }
    // A stat of the file through the share: 0, or the errno it failed with.
    int Stat() const {
        struct stat info {};
        return ::stat(share_->ClientPath("file").c_str(), &info) == 0 ? 0 : errno;
    }
};

TEST_F(TestShareTest, DelayHoldsEveryOperationForItsTime) {
    share_->Tell("delay 150");
    const auto start = Clock::now();
    EXPECT_EQ(Stat(), 0);
    EXPECT_GE(Clock::now() - start, 150ms);
    share_->Tell("delay 0");
}

TEST_F(TestShareTest, BlockHoldsEveryOperationUntilReleased) {
    share_->Tell("block");
    std::atomic<int> result{-1};
    std::thread client([&] { result = Stat(); });
    const auto deadline = Clock::now() + 10s;
    while (share_->Tell("waiting") == "0" && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(share_->Tell("waiting"), "1");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(result, -1) << "the operation went through while the share was blocked";
    share_->Tell("release");
    client.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(share_->Tell("waiting"), "0");
}

TEST_F(TestShareTest, FailEndsEveryOperationWithAnInputOutputErrorAfterItsDelay) {
    share_->Tell("fail 100");
    const auto start = Clock::now();
    EXPECT_EQ(Stat(), EIO);
    EXPECT_GE(Clock::now() - start, 100ms);
    share_->Tell("fail 0");
    EXPECT_EQ(Stat(), EIO);
    share_->Tell("fail off");
    EXPECT_EQ(Stat(), 0);
}

TEST_F(TestShareTest, CountsTheOperationsThatReachItUntilReset) {
    share_->ResetCounts();
    EXPECT_EQ(Stat(), 0);
    EXPECT_EQ(Stat(), 0);
    const auto counts = share_->Counts();
    EXPECT_GE(counts.at("getattr"), 2u);
    EXPECT_EQ(counts.at("read"), 0u);
    EXPECT_EQ(counts.at("total"), counts.at("getattr"));
    share_->ResetCounts();
    EXPECT_EQ(share_->Counts().at("total"), 0u);
    EXPECT_THROW(share_->Tell("no such command"), std::runtime_error);
}

} // namespace
