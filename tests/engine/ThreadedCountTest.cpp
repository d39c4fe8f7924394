#include "PxWriter.h"
#include "TempFolder.h"
#include "access/TableAccess.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// Counting on several threads at once, each with an engine of its own, as the exporter
// does with one worker an alias. The ThreadSanitizer build ("tsan" preset) runs this to
// show that engines made apart share nothing that changes.
namespace {

using tables::test::PxWriter;

TEST(ThreadedCountTest, EachThreadWithItsOwnEngineCountsAlone) {
    TempFolder folder;
    const int sizes[] = {0, 85, 1234};
    const char* names[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PxWriter::Create(folder / names[i], sizes[i]));
    }
    constexpr int Threads = 6;
    constexpr int Rounds = 20;
    std::atomic<int> wrong = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            while (!go) {
                std::this_thread::yield();
            }
            // Made on the thread that uses it, as a worker makes its own.
            const std::unique_ptr<engine::Engine> engine = engine::CreateEngine();
            engine::SessionHandle session = engine::SessionHandle::Null;
            engine::DatabaseHandle database = engine::DatabaseHandle::Null;
            if (engine::StartSession(*engine, &session) != engine::code::Ok ||
                engine::OpenNamedDatabase(*engine, folder.Path() + "/", "", "", &database) !=
                    engine::code::Ok) {
                ++wrong;
                return;
            }
            for (int round = 0; round < Rounds; ++round) {
                for (int i = 0; i < 3; ++i) {
                    engine::OpenTableArgs args;
                    args.database = database;
                    args.table_name = names[i];
                    engine::CursorHandle cursor = engine::CursorHandle::Null;
                    if (engine::OpenTableOrReadOnly(*engine, args, &cursor) != engine::code::Ok ||
                        engine::CountRecords(*engine, cursor) != sizes[i]) {
                        ++wrong;
                    }
                    engine->CloseCursor(&cursor);
                }
            }
            engine->CloseDatabase(&database);
            engine->Exit();
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
