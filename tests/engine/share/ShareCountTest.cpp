#include "PxWriter.h"
#include "ShareFixture.h"
#include "Unprivileged.h"
#include "engine/TableAccess.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

// Counting tables through a share whose client caches them, stands in for by the test
// share: what the server holds is what is counted, at every count.
namespace {

namespace code = engine::code;
using engine::CountMethod;
using tables::test::PxWriter;

// The caching of the client: pages kept from open to open (a lease), every read
// reaching the server but sizes cached for an hour, nothing cached.
class ShareCacheTest : public ShareFixture, public testing::WithParamInterface<const char*> {};

TEST_P(ShareCacheTest, AHeldTableCountsWhatTheServerHoldsAtEachCount) {
    Mount(GetParam());
    ASSERT_TRUE(PxWriter::Create(Server("TakipData.DB"), 8));
    const engine::CursorHandle cursor = Open("TakipData.DB");
    ASSERT_NE(cursor, engine::CursorHandle::Null);
    EXPECT_EQ(Count(cursor).records, 8);

    // Within the first block only the header changes; the file keeps its size.
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 10));
    engine::CountOutcome outcome = Count(cursor);
    EXPECT_EQ(outcome.records, 18);
    EXPECT_EQ(outcome.method, CountMethod::Exact) << outcome.failure;

    // Past it the file grows by blocks, which a client with cached sizes learns late.
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 200));
    outcome = Count(cursor);
    EXPECT_EQ(outcome.records, 218);
    EXPECT_EQ(outcome.method, CountMethod::Exact) << outcome.failure;

    // A table opened afresh for each count, as each round of `dbengine count --watch` does.
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 1));
    outcome = CountAfresh("TakipData.DB");
    EXPECT_EQ(outcome.records, 219);
    EXPECT_EQ(outcome.method, CountMethod::Exact) << outcome.failure;
}

TEST_P(ShareCacheTest, ACountOfTablesThatDidNotChangeReadsEachFromTheServerOnce) {
    Mount(GetParam());
    const char* tables[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
    std::vector<engine::CursorHandle> cursors;
    for (const char* table : tables) {
        ASSERT_TRUE(PxWriter::Create(Server(table), 300));
        cursors.push_back(Open(table));
        ASSERT_NE(cursors.back(), engine::CursorHandle::Null);
        EXPECT_EQ(Count(cursors.back()).records, 300);
    }
    share_->ResetCounts();
    for (const engine::CursorHandle cursor : cursors) {
        EXPECT_EQ(Count(cursor).records, 300);
    }
    const auto reached = share_->Counts();
    // One read each, which is what makes the count the server's; nothing else is read.
    EXPECT_EQ(reached.at("read"), 3u) << share_->Tell("count");
    EXPECT_EQ(reached.at("open"), 0u) << share_->Tell("count");
    EXPECT_EQ(reached.at("opendir") + reached.at("readdir"), 0u) << share_->Tell("count");
}

INSTANTIATE_TEST_SUITE_P(Caches, ShareCacheTest, testing::Values("kept", "uncached", "none"),
                         [](const auto& info) { return std::string(info.param); });

class ShareGrowthTest : public ShareFixture {};

TEST_F(ShareGrowthTest, NoCountFailsWhileATableGrowsBlockByBlockUnderCachedSizes) {
    // Read-only, as the monitor's machine mounts the share: the client then keeps a
    // file's size for the hour even across reads.
    Mount("uncached", true);
    ASSERT_TRUE(PxWriter::Create(Server("TakipData.DB"), 0));
    const engine::CursorHandle held = Open("TakipData.DB");
    ASSERT_NE(held, engine::CursorHandle::Null);
    // Three blocks and a few records more, one record at a time.
    for (int records = 1; records <= 3 * 85 + 5; ++records) {
        ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 1));
        const engine::CountOutcome counted = Count(held);
        ASSERT_EQ(counted.records, records) << counted.failure;
        ASSERT_EQ(counted.method, CountMethod::Exact) << "held, at " << records;
        const engine::CountOutcome afresh = CountAfresh("TakipData.DB");
        ASSERT_EQ(afresh.records, records) << afresh.failure;
        ASSERT_EQ(afresh.method, CountMethod::Exact) << "afresh, at " << records;
    }
}

// A folder that may be entered but not listed, as shares often are: its tables count by
// their names as written, on a local disk and through the share alike.
class FolderNotListedTest : public ShareFixture, public testing::WithParamInterface<bool> {};

TEST_P(FolderNotListedTest, CountsItsTablesByTheirExactNames) {
    const bool through_share = GetParam();
    std::string folder = folder_ / "server";
    if (through_share) {
        // Uncached, so that the client sees the folder's new owner and mode at once.
        Mount("none");
        folder = share_->Client();
    } else {
        std::filesystem::create_directories(folder);
    }
    const std::string server = folder_ / "server";
    ASSERT_TRUE(PxWriter::Create(server + "/TakipData.DB", 5));
    const std::optional<std::string> report = AsUnprivileged(server, [&]() -> std::string {
        if (::chmod(server.c_str(), 0311) != 0) {
            return "cannot take the listing away";
        }
        const std::unique_ptr<engine::Engine> engine = engine::CreateEngine();
        engine::SessionHandle session = engine::SessionHandle::Null;
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        if (const engine::Result started = engine::StartSession(*engine, &session); started != code::Ok) {
            return "the engine did not start: " + std::to_string(started);
        }
        if (const engine::Result opened = engine::OpenNamedDatabase(*engine, folder, {}, {}, &database);
            opened != code::Ok) {
            return "the folder did not open: " + std::to_string(opened);
        }
        std::string found;
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        engine::CountOutcome failure;
        if (!engine::OpenTableToCount(*engine, database, "TakipData.DB", &cursor, &failure)) {
            found += "the exact name did not open: " + failure.failure + "; ";
        } else if (const std::int32_t records = engine::CountRecords(*engine, cursor); records != 5) {
            found += "counted " + std::to_string(records) + "; ";
        }
        // Without a listing no other case of the name can be found, and the reason says so.
        cursor = engine::CursorHandle::Null;
        if (engine::OpenTableToCount(*engine, database, "takipdata.db", &cursor, &failure)) {
            found += "another case of the name opened; ";
        } else if (failure.code != code::TableNotFound ||
                   failure.failure.find("may not be listed") == std::string::npos) {
            found += "another case of the name: " + failure.failure + "; ";
        }
        engine->Exit();
        return found;
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
    ::chmod(server.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderNotListedTest, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "share" : "local"); });

// The writer locks a range of the table on the server's side. The monitor takes no lock
// and makes no lock file; where the server lets a lock keep readers out (as Windows
// servers do), a count whose read runs into it fails, and only while the lock lasts.
struct LockCase {
    const char* name;
    const char* locks; // the test share's lock mode
    off_t start;
    off_t length; // 0: the whole file, and whatever it grows to
    bool counts;  // whether the count goes through while the lock is held
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class ShareLockTest : public ShareFixture, public testing::WithParamInterface<LockCase> {};

TEST_P(ShareLockTest, ALockHoldsNoCountAndOnlyItsOwnReadsFail) {
    Mount("kept");
    share_->Tell(std::string("locks ") + GetParam().locks);
    ASSERT_TRUE(PxWriter::Create(Server("TakipData.DB"), 40));
    const engine::CursorHandle cursor = Open("TakipData.DB");
    ASSERT_NE(cursor, engine::CursorHandle::Null);

    const int writer = ::open(Server("TakipData.DB").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = GetParam().start;
    lock.l_len = GetParam().length;
    // Appended before the lock is taken: closing any descriptor of the file in this
    // process, as the append does, would end this process's lock.
    ASSERT_TRUE(PxWriter::Append(Server("TakipData.DB"), 2));
    ASSERT_EQ(::fcntl(writer, F_SETLK, &lock), 0);

    const auto start = std::chrono::steady_clock::now();
    const engine::CountOutcome locked = Count(cursor);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (GetParam().counts) {
        EXPECT_EQ(locked.records, 42) << locked.failure;
    } else {
        EXPECT_EQ(locked.records, -1);
        EXPECT_EQ(locked.code, code::TableUnreadable) << locked.failure;
        EXPECT_NE(locked.failure.find("Input/output error"), std::string::npos) << locked.failure;
    }

    // Nothing of the monitor's own: the writer's lock is the only one, and the folder
    // holds the table alone.
    std::ifstream proc_locks("/proc/locks");
    int ours = 0;
    for (std::string line; std::getline(proc_locks, line);) {
        ours += line.find(" " + std::to_string(::getpid()) + " ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(ours, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(share_->Server()),
                            std::filesystem::directory_iterator()),
              1);

    lock.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(writer, F_SETLK, &lock), 0);
    ::close(writer);
    EXPECT_EQ(Count(cursor).records, 42);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ShareLockTest,
    testing::Values(LockCase{"advisory_whole_file", "advisory", 0, 0, true},
                    LockCase{"advisory_one_byte_of_the_header", "advisory", 0x06, 1, true},
                    LockCase{"mandatory_whole_file", "mandatory", 0, 0, false},
                    LockCase{"mandatory_one_byte_of_the_header", "mandatory", 0x06, 1, false},
                    LockCase{"mandatory_one_byte_of_a_record", "mandatory", 0x800 + 6, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
