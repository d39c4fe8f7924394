#include "EngineFixture.h"
#include "HandMadeTable.h"
#include "PxWriter.h"
#include "Unprivileged.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tables::test::PxWriter;

namespace code = engine::code;
using engine::CursorHandle;

using RecordCountTest = EngineFixture;

struct GrowthCase {
    const char* name;
    int level;
    int initial;
    std::vector<int> appends;
};

void PrintTo(const GrowthCase& c, std::ostream* out) {
    *out << c.name;
}

class TableGrowthTest : public EngineFixture, public testing::WithParamInterface<GrowthCase> {};

TEST_P(TableGrowthTest, EveryCountSeesWhatTheOtherProgramAppended) {
    const GrowthCase& c = GetParam();
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), c.initial, PxWriter::Options{{}, c.level}));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorContexts();
    int expected = c.initial;
    EXPECT_EQ(Count(cursor), expected);
    for (int more : c.appends) {
        ASSERT_TRUE(PxWriter::Append(Data("TakipData.DB"), more));
        expected += more;
        EXPECT_EQ(Count(cursor), expected) << "after appending " << more;
    }
}

// A 2 KiB block holds 85 records of 24 bytes, so the cases cross block boundaries.
INSTANTIATE_TEST_SUITE_P(Tables, TableGrowthTest,
                         testing::Values(GrowthCase{"empty_stays_empty", 70, 0, {}},
                                         GrowthCase{"empty_then_five", 70, 0, {5}},
                                         GrowthCase{"one_block_filled_exactly", 70, 80, {5, 1}},
                                         GrowthCase{"many_blocks", 70, 1000, {5, 300, 85}},
                                         GrowthCase{"level5x", 50, 10, {5, 200}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordCountTest, ReplacedFileIsCountedInsteadOfTheOldOne) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 10));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 10);

    // Written under another name and renamed over the table, as careful writers do.
    ASSERT_TRUE(PxWriter::Create(Data("new.tmp"), 42));
    ASSERT_EQ(std::rename(Data("new.tmp").c_str(), Data("TakipData.DB").c_str()), 0);
    EXPECT_EQ(Count(cursor), 42);
    ASSERT_TRUE(PxWriter::Append(Data("TakipData.DB"), 3));
    EXPECT_EQ(Count(cursor), 45);

    // Replaced by something that is no table: the counts fail, and recover with the next table.
    folder_.Write("data/new.tmp", "not a table at all, just some text that is long enough to be looked at" +
                                      std::string(100, '.'));
    ASSERT_EQ(std::rename(Data("new.tmp").c_str(), Data("TakipData.DB").c_str()), 0);
    const Counts broken = CountBoth(cursor);
    EXPECT_EQ(broken.exact_code, code::CorruptHeader);
    EXPECT_EQ(broken.plain_code, code::CorruptHeader);
    ASSERT_TRUE(PxWriter::Create(Data("new.tmp"), 7));
    ASSERT_EQ(std::rename(Data("new.tmp").c_str(), Data("TakipData.DB").c_str()), 0);
    EXPECT_EQ(Count(cursor), 7);
}

TEST_F(RecordCountTest, DeletedFileFailsBothCountsUntilItComesBack) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 10));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    ASSERT_EQ(::unlink(Data("TakipData.DB").c_str()), 0);
    const Counts gone = CountBoth(cursor);
    EXPECT_EQ(gone.exact_code, code::TableGone);
    EXPECT_EQ(gone.plain_code, code::TableGone);
    EXPECT_EQ(ErrorContexts(), Data("TakipData.DB"));
    engine::ErrorEntry entry;
    engine_.GetErrorEntry(1, &entry);
    EXPECT_EQ(entry.native_code, ENOENT);

    // The writer puts it back under the name in capitals, as a copy from Windows would.
    ASSERT_TRUE(PxWriter::Create(Data("TAKIPDATA.DB"), 2));
    EXPECT_EQ(Count(cursor), 2);
}

TEST_F(RecordCountTest, HeaderThatNamesBlocksBeyondTheFileFailsOnlyTheExactCount) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 200));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    // Cut in place, keeping the file: the header still claims three blocks.
    ASSERT_EQ(::truncate(Data("TakipData.DB").c_str(), 0x800 + 2048), 0);
    const Counts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::TableIncomplete);
    EXPECT_NE(ErrorContexts().find("end before block 3"), std::string::npos) << ErrorContexts();
    EXPECT_EQ(counts.plain_code, code::Ok);
    EXPECT_EQ(counts.plain, 200);
}

TEST_F(RecordCountTest, TableWhoseFileEndsBeforeItsBlocksOpensAndCountsByItsHeader) {
    // A table seen with a size from before it grew (or cut short): not refused as an
    // unusable file, but counted by its header, the exact count saying what is missing.
    folder_.Write("data/TakipData.DB", HandMadeTable(12, 7).Set16(0x0C, 60000).Set16(0x10, 60000).Bytes());
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorContexts();
    const Counts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::TableIncomplete);
    EXPECT_NE(ErrorContexts().find("end before block 60000"), std::string::npos) << ErrorContexts();
    EXPECT_EQ(counts.plain_code, code::Ok);
    EXPECT_EQ(counts.plain, 7);

    // The same for a replacement that the count itself opens.
    const std::string moved = Data("TakipData.new");
    ASSERT_TRUE(PxWriter::Create(moved, 200));
    ASSERT_EQ(::truncate(moved.c_str(), 0x800 + 2048), 0);
    ASSERT_EQ(::rename(moved.c_str(), Data("TakipData.DB").c_str()), 0);
    const Counts replaced = CountBoth(cursor);
    EXPECT_EQ(replaced.exact_code, code::TableIncomplete);
    EXPECT_EQ(replaced.plain_code, code::Ok);
    EXPECT_EQ(replaced.plain, 200);
}

TEST_F(RecordCountTest, HeaderDamagedInPlaceFailsBothCounts) {
    folder_.Write("data/TakipData.DB", HandMadeTable(12, 20).Bytes());
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 20);
    folder_.Write("data/TakipData.DB", HandMadeTable(12, 20).Set16(0x00, 0).Bytes());
    const Counts counts = CountBoth(cursor);
    EXPECT_EQ(counts.exact_code, code::CorruptHeader);
    EXPECT_EQ(counts.plain_code, code::CorruptHeader);
    folder_.Write("data/TakipData.DB", HandMadeTable(12, 21).Bytes());
    EXPECT_EQ(Count(cursor), 21);
}

// The data folder removed with everything in it and made anew: the counts fail while
// it is gone or empty and come back with the new folder's tables, never the old count.
TEST_F(RecordCountTest, DataFolderRemovedAndMadeAnewFailsUntilItsTableIsBack) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 10));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 10);

    std::filesystem::remove_all(Data());
    EXPECT_EQ(CountBoth(cursor).exact_code, code::TableGone);
    std::filesystem::create_directory(Data());
    const Counts empty = CountBoth(cursor);
    EXPECT_EQ(empty.exact_code, code::TableGone);
    EXPECT_EQ(empty.plain_code, code::TableGone);

    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 4));
    EXPECT_EQ(Count(cursor), 4);
    ASSERT_TRUE(PxWriter::Append(Data("TakipData.DB"), 2));
    EXPECT_EQ(Count(cursor), 6);

    // Gone and back between two counts: the new table is counted, not the old one.
    std::filesystem::remove_all(Data());
    std::filesystem::create_directory(Data());
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 30));
    EXPECT_EQ(Count(cursor), 30);
}

// The read permission taken away while the table is open: the held descriptor could
// still read, but the count follows what the user may read now, and comes back when the
// permission is restored.
TEST_F(RecordCountTest, TableMadeUnreadableFailsUntilItsPermissionIsBack) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 10));
    const std::string table = Data("TakipData.DB");
    const std::optional<std::string> report = AsUnprivileged(folder_.Path(), [&]() -> std::string {
        StartInChild();
        CursorHandle cursor = CursorHandle::Null;
        if (Open("TakipData.DB", &cursor) != code::Ok || CountBoth(cursor).exact != 10) {
            return "the table did not open and count 10";
        }
        ::chmod(table.c_str(), 0);
        const Counts hidden = CountBoth(cursor);
        if (hidden.exact_code != code::TableUnreadable || hidden.plain_code != code::TableUnreadable) {
            return "an unreadable table still counted: " + std::to_string(hidden.exact);
        }
        ::chmod(table.c_str(), 0644);
        if (!PxWriter::Append(table, 3)) {
            return "cannot append";
        }
        const Counts back = CountBoth(cursor);
        if (back.exact_code != code::Ok || back.exact != 13 || back.plain != 13) {
            return "the count did not come back: " + ErrorContexts();
        }
        return {};
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
}

} // namespace
