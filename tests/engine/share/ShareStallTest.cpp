#include "PxWriter.h"
#include "ShareFixture.h"
#include "engine/FailureText.h"
#include "engine/TableAccess.h"

#include <chrono>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

// Tables on a share that stops answering: blocked until released, failing every operation
// after three seconds (as a soft mount does), or locked by the writer where the server
// keeps readers out of a locked range and the client retries for seconds. The engine
// counts as the window does, with its budget of a quarter of a second of waiting a
// second: no tick is held past it, each table is read at most once at a time, and the
// counts come back by themselves when the share does.
namespace {

namespace code = engine::code;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tables::test::PxWriter;

constexpr const char* Tables[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
constexpr std::int32_t Records[] = {30, 40, 50};
// Far more than the budget, far less than any of the stalls: a tick that took this long
// was held by the share.
constexpr auto NotHeld = 1s;

class ShareStallTest : public ShareFixture {
protected:
    void SetUp() override {
        ShareFixture::SetUp();
        Mount("kept");
        if (IsSkipped()) {
            return;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(PxWriter::Create(Server(Tables[i]), Records[i]));
            cursors_.push_back(Open(Tables[i]));
            ASSERT_NE(cursors_.back(), engine::CursorHandle::Null);
        }
    }
    void TearDown() override {
        for (const int lock : locks_) {
            ::close(lock);
        }
        ShareFixture::TearDown();
    }

    struct Tick {
        std::vector<engine::CountOutcome> outcomes;
        Clock::duration took{};
    };

    // The three counts, as one tick of the window makes them.
    Tick Counts() {
        Tick tick;
        const auto start = Clock::now();
        for (const engine::CursorHandle cursor : cursors_) {
            tick.outcomes.push_back(Count(cursor));
        }
        tick.took = Clock::now() - start;
        return tick;
    }

    // Ticks every 1500 ms, `ticks` of them, the first at once.
    std::vector<Tick> Ticks(int ticks) {
        std::vector<Tick> made;
        auto next = Clock::now();
        for (int i = 0; i < ticks; ++i) {
            std::this_thread::sleep_until(next);
            next += 1500ms;
            made.push_back(Counts());
        }
        return made;
    }

    // Whether every count shows what the server holds plus `more` records, within `ticks`.
    bool CountsReach(std::int32_t more, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            const Tick tick = Counts();
            bool all = true;
            for (std::size_t t = 0; t < 3; ++t) {
                all = all && tick.outcomes[t].records == Records[t] + more;
            }
            if (all) {
                return true;
            }
            std::this_thread::sleep_for(1500ms);
        }
        return false;
    }

    // The writer locks each table whole, as a program that rewrites it holds it.
    void LockTables() {
        for (const char* table : Tables) {
            const int fd = ::open(Server(table).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // A lock of the open file itself, which the writer's other descriptors leave be.
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
            locks_.push_back(fd);
        }
    }
    void UnlockTables() {
        for (const int lock : locks_) {
            ::close(lock);
        }
        locks_.clear();
    }

    std::vector<engine::CursorHandle> cursors_;
    std::vector<int> locks_;
};

struct StallCase {
    const char* name;
    const char* start; // the test share's command, or "lock"
    const char* end;
    bool says_why; // whether the client's own reason comes while it lasts
};

void PrintTo(const StallCase& c, std::ostream* out) {
    *out << c.name;
}

class ShareStallCaseTest : public ShareStallTest, public testing::WithParamInterface<StallCase> {
protected:
    void Begin() {
        if (std::string(GetParam().start) == "lock") {
            share_->Tell("locks mandatory 3000");
            LockTables();
        } else {
            share_->Tell(GetParam().start);
        }
    }
    void End() {
        if (std::string(GetParam().start) == "lock") {
            UnlockTables();
        } else {
            share_->Tell(GetParam().end);
        }
    }
};

TEST_P(ShareStallCaseTest, NoTickIsHeldAndTheCountsComeBackByThemselves) {
    const Tick before = Counts();
    for (std::size_t t = 0; t < 3; ++t) {
        ASSERT_EQ(before.outcomes[t].records, Records[t]) << before.outcomes[t].failure;
    }

    Begin();
    const std::vector<Tick> stalled = Ticks(6);
    bool said_why = false;
    for (std::size_t i = 0; i < stalled.size(); ++i) {
        EXPECT_LT(stalled[i].took, NotHeld) << "tick " << i;
        for (std::size_t t = 0; t < 3; ++t) {
            const engine::CountOutcome& outcome = stalled[i].outcomes[t];
            // By the second tick every bar is down.
            if (i > 0) {
                EXPECT_EQ(outcome.records, -1) << "tick " << i << ", table " << t;
            }
            said_why = said_why || outcome.failure.find("Input/output error") != std::string::npos;
        }
    }
    EXPECT_EQ(said_why, GetParam().says_why);
    // One look at a time: the share holds at most one operation of the engine's, whatever
    // the ticks asked meanwhile.
    EXPECT_LE(std::stoi(share_->Tell("waiting")), 1);

    // The writer goes on meanwhile, on the server's side.
    for (const char* table : Tables) {
        ASSERT_TRUE(PxWriter::Append(Server(table), 5));
    }
    End();
    // A look that the share still holds ends first: a failing one at its three seconds.
    EXPECT_TRUE(CountsReach(5, 6));
}

INSTANTIATE_TEST_SUITE_P(Stalls, ShareStallCaseTest,
                         testing::Values(StallCase{"blocked", "block", "release", false},
                                         StallCase{"failing_after_3s", "fail 3000", "fail off", true},
                                         StallCase{"locked_by_the_writer", "lock", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An exact count whose read fails keeps what the plain count would have read, so the
// plain count straight after it asks the share nothing more: one read a table a tick on a
// share that fails every read, not two.
TEST_F(ShareStallTest, AFailedExactCountIsFollowedByItsPlainCountWithoutAnotherRead) {
    LockTables();
    share_->Tell("locks mandatory");
    share_->ResetCounts();
    const engine::CountOutcome locked = Count(cursors_[0]);
    EXPECT_EQ(locked.records, -1);
    EXPECT_EQ(locked.code, code::TableUnreadable) << locked.failure;
    EXPECT_NE(locked.failure.find("Input/output error"), std::string::npos) << locked.failure;
    EXPECT_EQ(share_->Counts().at("read"), 1u) << share_->Tell("count");

    // Past the second in which a plain count takes the exact count's look, a plain count
    // reads again.
    std::this_thread::sleep_for(1100ms);
    std::int32_t records = 0;
    share_->ResetCounts();
    EXPECT_EQ(engine_->GetRecordCount(cursors_[0], &records), code::TableUnreadable);
    EXPECT_EQ(share_->Counts().at("read"), 1u) << share_->Tell("count");
    UnlockTables();
    share_->Tell("locks advisory");
    EXPECT_EQ(Count(cursors_[0]).records, 30);
}

// Closing while the share holds a look ends at once: the cursors, the database and the
// engine go in order, and nothing waits for the share.
TEST_F(ShareStallTest, ClosingWhileTheShareIsBlockedWaitsForNothing) {
    share_->Tell("block");
    const Tick stalled = Counts();
    EXPECT_LT(stalled.took, NotHeld);
    const auto start = Clock::now();
    for (engine::CursorHandle& cursor : cursors_) {
        EXPECT_EQ(engine_->CloseCursor(&cursor), code::Ok);
    }
    EXPECT_EQ(engine_->CloseDatabase(&database_), code::Ok);
    EXPECT_EQ(engine_->Exit(), code::Ok);
    engine_.reset();
    EXPECT_LT(Clock::now() - start, NotHeld);
    share_->Tell("release");
}

// A table opened while the share is blocked: the open waits its time (the window's open,
// which nothing else bounds) and says that the share did not answer; once the share is
// back, the table opens.
TEST_F(ShareStallTest, AnOpenWhileTheShareIsBlockedFailsInItsTimeSayingSo) {
    ASSERT_TRUE(PxWriter::Create(Server("Other.DB"), 7));
    share_->Tell("block");
    engine::CountOutcome failure;
    const auto start = Clock::now();
    EXPECT_EQ(Open("Other.DB", &failure), engine::CursorHandle::Null);
    EXPECT_LT(Clock::now() - start, 15s);
    EXPECT_EQ(failure.code, code::TableUnreadable);
    EXPECT_NE(failure.failure.find("Other.DB\r\nits share did not answer within 10 seconds"),
              std::string::npos)
        << failure.failure;
    // The open that the share held goes on, and an open after it, as a program that tries
    // again makes it, takes its answer.
    share_->Tell("release");
    engine::CursorHandle other = engine::CursorHandle::Null;
    for (int attempt = 0; attempt < 50 && other == engine::CursorHandle::Null; ++attempt) {
        std::this_thread::sleep_for(100ms);
        other = Open("Other.DB", &failure);
    }
    ASSERT_NE(other, engine::CursorHandle::Null) << failure.failure;
    EXPECT_EQ(Count(other).records, 7);
}

// A program that opens the folder afresh every round (a watch): while the share is
// blocked each open fails within the round, saying so, and however many rounds there are
// the share holds one operation of the engine's, not one more a round.
TEST_F(ShareStallTest, OpeningTheFolderAgainAndAgainWhileItIsBlockedPilesNothingUp) {
    engine::EngineOptions options;
    options.round_interval = 1s;
    options.bound_rounds = true;
    const std::unique_ptr<engine::Engine> rounds = engine::CreateEngineWith(options);
    engine::SessionHandle session = engine::SessionHandle::Null;
    ASSERT_EQ(engine::StartSession(*rounds, &session), code::Ok);
    share_->Tell("block");
    for (int round = 0; round < 4; ++round) {
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        const auto start = Clock::now();
        const engine::Result opened = engine::OpenNamedDatabase(*rounds, share_->Client(), {}, {}, &database);
        EXPECT_LT(Clock::now() - start, NotHeld + 500ms) << "round " << round;
        EXPECT_EQ(opened, code::DirectoryUnreadable) << "round " << round;
        EXPECT_NE(engine::FailureText(*rounds, opened).find("its share did not answer within "),
                  std::string::npos)
            << engine::FailureText(*rounds, opened);
        rounds->CloseDatabase(&database);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(share_->Tell("waiting"), "1");
    share_->Tell("release");
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    EXPECT_EQ(engine::OpenNamedDatabase(*rounds, share_->Client(), {}, {}, &database), code::Ok);
    rounds->CloseDatabase(&database);
    rounds->Exit();
}

} // namespace
