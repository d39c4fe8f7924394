#include "EngineCore.h"
#include "FailingAllocator.h"
#include "HandMadeTable.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "engine/AliasFile.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace code = engine::code;
using engine::CursorHandle;
using engine::DatabaseHandle;
using engine::OpenMode;
using engine::ShareMode;

constexpr std::uint32_t ChecksumOf123 = 0x0A25E09A;

// The number of file descriptors the process holds.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Runs every operation of the engine, along its main paths and its failures, and keeps
// each code. Nothing in here may allocate on its own behalf once the allocator is armed,
// so the codes go into a vector reserved beforehand.
void EveryOperation(engine::EngineCore& engine, const std::string& folder, const char* replacement,
                    const char* table, std::vector<engine::Result>& codes) {
    engine::SessionHandle session = engine::SessionHandle::Null;
    engine::AliasDescription alias;
    DatabaseHandle database = DatabaseHandle::Null;
    DatabaseHandle by_folder = DatabaseHandle::Null;
    CursorHandle plain = CursorHandle::Null;
    CursorHandle missing = CursorHandle::Null;
    CursorHandle secret = CursorHandle::Null;
    std::int32_t count = 0;
    std::string text;
    engine::ErrorEntry entry;

    codes.push_back(engine.Start(engine::InterfaceVersion, engine::Environment{}));
    codes.push_back(engine.GetCurrentSession(&session));
    codes.push_back(engine.GetAliasDescription("Vorn2002", &alias));
    codes.push_back(engine.GetAliasDescription("Nowhere", &alias));
    codes.push_back(
        engine.OpenDatabase("Vorn2002", {}, OpenMode::ReadWrite, ShareMode::Shared, {}, {}, &database));
    codes.push_back(
        engine.OpenDatabase({}, folder, OpenMode::ReadOnly, ShareMode::Shared, {}, {}, &by_folder));

    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "plain.db"; // found without regard to case
    codes.push_back(engine.OpenTable(args, &plain));
    args.table_name = "Missing.DB";
    codes.push_back(engine.OpenTable(args, &missing));
    codes.push_back(engine.GetErrorText(code::TableNotFound, &text));
    codes.push_back(engine.GetErrorEntry(1, &entry));
    codes.push_back(engine.GetErrorEntry(2, &entry));
    args.table_name = "Secret.DB";
    codes.push_back(engine.OpenTable(args, &secret));
    codes.push_back(engine.AddPassword("123"));
    codes.push_back(engine.OpenTable(args, &secret));

    codes.push_back(engine.GetExactRecordCount(plain, &count));
    codes.push_back(engine.GetRecordCount(plain, &count));
    // Another program puts a new file in the table's place; the next count follows it.
    codes.push_back(std::rename(replacement, table) == 0 ? code::Ok : code::TableGone);
    codes.push_back(engine.GetExactRecordCount(plain, &count));
    codes.push_back(static_cast<engine::Result>(count));
    codes.push_back(engine.GetRecordCount(secret, &count));

    codes.push_back(engine.RemovePassword(std::string_view("123")));
    codes.push_back(engine.RemovePassword(std::nullopt));
    codes.push_back(engine.CloseCursor(&plain));
    codes.push_back(engine.CloseDatabase(&database));
    codes.push_back(engine.CloseDatabase(&by_folder));
    codes.push_back(engine.Exit());
}

// The engine answers with codes and never throws: when memory runs out at any
// allocation of any operation, that operation says so with a code, and everything it
// took is given back: its descriptors here, its memory under the leak checker.
TEST(AllocationFailureTest, RunningOutOfMemoryAnywhereGivesCodesNotExceptions) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "data");
    folder.Write("aliases.conf", "[Vorn2002]\nPATH = " + (folder / "data") + "\n");
    ScopedEnv env;
    env.Set("DBENGINE_CONFIG", folder / "aliases.conf");
    const std::string table = folder / "data/Plain.DB";
    const std::string replacement = folder / "data/Next.tmp";
    const std::string data = folder / "data";

    std::vector<engine::Result> codes;
    codes.reserve(64);
    std::size_t allowed = 0;
    for (;; ++allowed) {
        ASSERT_LT(allowed, 100000u) << "the operations never stop allocating";
        TempFolder::WriteFile(table, HandMadeTable(12, 7).Bytes());
        TempFolder::WriteFile(replacement, HandMadeTable(12, 9).Bytes());
        folder.Write("data/Secret.DB", HandMadeTable(12, 2).Protect(ChecksumOf123).Bytes());
        codes.clear();
        const std::size_t descriptors = OpenDescriptors();
        bool threw = false;
        {
            engine::EngineCore engine;
            FailingAllocator::FailAfter(allowed);
            try {
                EveryOperation(engine, data, replacement.c_str(), table.c_str(), codes);
            } catch (...) {
                threw = true;
            }
            FailingAllocator::Disarm();
        }
        ASSERT_FALSE(threw) << "an exception left the engine when allocation " << allowed << " failed";
        ASSERT_EQ(OpenDescriptors(), descriptors)
            << "a descriptor leaked when allocation " << allowed << " failed";
        if (!FailingAllocator::Failed()) {
            break;
        }
    }
    EXPECT_GT(allowed, 0u);

    // With memory to spare, the same run takes the paths it is meant to take.
    const std::vector<engine::Result> expected = {code::Ok, code::Ok,
                                                  code::Ok, code::UnknownAlias,
                                                  code::Ok, code::Ok,
                                                  code::Ok, code::TableNotFound,
                                                  code::Ok, code::TableNotFound,
                                                  code::Ok, code::PasswordRequired,
                                                  code::Ok, code::Ok,
                                                  code::Ok, code::Ok,
                                                  code::Ok, code::Ok,
                                                  9,        code::Ok,
                                                  code::Ok, code::Ok,
                                                  code::Ok, code::Ok,
                                                  code::Ok, code::Ok};
    EXPECT_EQ(codes, expected);
}

// Reading and writing the alias file fail with a message when memory runs out at any
// allocation along the way; nothing throws, and the file is either the old or the new.
TEST(AliasFileAllocationFailure, EveryFailedAllocationIsAFailureWithAMessage) {
    TempFolder folder;
    ScopedEnv env;
    const std::string path = folder / "aliases.conf";
    env.Set("DBENGINE_CONFIG", path);
    const std::string before = "# kept\r\n[A]\r\nPATH = /a\r\n";
    const std::string after = "# kept\r\n[A]\r\nPATH = /a\r\n\r\n[B]\r\nPATH = /b\r\n";
    std::size_t allowed = 0;
    for (;; ++allowed) {
        ASSERT_LT(allowed, 100000u) << "the edit never stops allocating";
        folder.Write("aliases.conf", before);
        std::string error;
        error.reserve(64);
        bool threw = false;
        bool saved = false;
        {
            engine::AliasFile file;
            FailingAllocator::FailAfter(allowed);
            try {
                saved = file.Load(&error) && file.LoadForEditing(&error) &&
                        (file.Set("B", "PATH", "/b"), file.Save(&error));
            } catch (const std::bad_alloc&) {
                // Set alone may throw, as its header says.
                threw = true;
            }
            FailingAllocator::Disarm();
        }
        const std::string text = folder.Read("aliases.conf");
        EXPECT_TRUE(text == before || text == after) << "allocation " << allowed;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
            << "a temporary file stayed when allocation " << allowed << " failed";
        if (!saved && !threw) {
            EXPECT_EQ(error, "out of memory") << "allocation " << allowed;
        }
        if (!FailingAllocator::Failed()) {
            EXPECT_TRUE(saved) << error;
            EXPECT_EQ(text, after);
            break;
        }
    }
    EXPECT_GT(allowed, 0u);
}

} // namespace
