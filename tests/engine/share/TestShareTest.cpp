#include "ShareFixture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// A held operation ends when its caller is killed, as a network client's wait does, so
// that a program that ends while the share is blocked is not held by it; a file that was
// only read closes without waiting for the share.
TEST_F(TestShareTest, AHeldOperationEndsWithItsKilledCallerAndAReadFileClosesFreely) {
    const int file = ::open(share_->ClientPath("file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    share_->Tell("block");
    const pid_t child = ::fork();
    if (child == 0) {
        struct stat info {};
        ::stat(share_->ClientPath("file").c_str(), &info);
        std::_Exit(0);
    }
    const auto deadline = Clock::now() + 10s;
    while (share_->Tell("waiting") == "0" && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(share_->Tell("waiting"), "1");
    const auto killed = Clock::now();
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_LT(Clock::now() - killed, 2s);
    while (share_->Tell("waiting") != "0" && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(share_->Tell("waiting"), "0");

    // The kernel lets go of the file in the background, which the share holds like any
    // operation; the close itself returns at once.
    const auto closing = Clock::now();
    EXPECT_EQ(::close(file), 0);
    EXPECT_LT(Clock::now() - closing, 2s);
    share_->Tell("release");
}

// A read into a range that another process locks, with mandatory locks, is retried for
// the lock wait, goes through once the lock has gone within it, and fails with EIO when
// the lock outlasts it.
TEST_F(TestShareTest, AReadIntoAMandatoryLockWaitsForTheLockAndThenFails) {
    const int writer = ::open(Server("file").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    share_->Tell("locks mandatory 300");
    const auto read_byte = [&] {
        const int reader = ::open(share_->ClientPath("file").c_str(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        const ssize_t got = ::read(reader, &byte, 1);
        const int error = got < 0 ? errno : 0;
        ::close(reader);
        return error;
    };
    auto start = Clock::now();
    EXPECT_EQ(read_byte(), EIO);
    EXPECT_GE(Clock::now() - start, 300ms);

    share_->Tell("locks mandatory 5000");
    start = Clock::now();
    std::thread unlock([&] {
        std::this_thread::sleep_for(200ms);
        lock.l_type = F_UNLCK;
        ::fcntl(writer, F_OFD_SETLK, &lock);
    });
    EXPECT_EQ(read_byte(), 0);
    EXPECT_LT(Clock::now() - start, 4s);
    unlock.join();
    ::close(writer);
    share_->Tell("locks advisory");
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
