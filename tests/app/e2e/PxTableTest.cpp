// The demo writer's tables, checked byte by byte against the Paradox layout rather
// than only through pxlib, since VornChart's own engine reads these bytes.

#include "PxTable.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first: 1B 00 reads as 27. at() throws past the end, so a file cut short fails the test
// instead of giving stray values.
std::uint32_t Le16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes.at(at) | bytes.at(at + 1) << 8;
}

std::uint32_t Le32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// The header fields a counting reader relies on, and the record total found by
// walking the block chain from the first block.
struct Layout {
    std::uint32_t recordSize = 0;
    std::uint32_t fileType = 0;
    std::uint32_t headerCount = 0;
    std::uint32_t chainCount = 0;
    std::uint32_t chainBlocks = 0;
    std::uint32_t usedBlocks = 0;
    bool chainIntact = true;
};

Layout ReadLayout(const fs::path& file) {
    auto bytes = ReadAll(file);
    Layout layout;
    layout.recordSize = Le16(bytes, 0x00);
    std::uint32_t headerSize = Le16(bytes, 0x02);
    layout.fileType = bytes.at(0x04);
    std::uint32_t blockSize = bytes.at(0x05) * 1024u;
    layout.headerCount = Le32(bytes, 0x06);
    layout.usedBlocks = Le16(bytes, 0x0A);
    std::uint32_t fileBlocks = Le16(bytes, 0x0C);
    std::uint32_t block = Le16(bytes, 0x0E);
    std::uint32_t previous = 0;
    while (block != 0 && layout.chainIntact) {
        // Blocks are numbered from 1 and follow the header directly, and 0 ends the chain. With
        // 2048-byte blocks, block 3 starts 4096 bytes after the header.
        std::size_t at = headerSize + (block - 1) * blockSize;
        // The order counts: the range and size checks come first, so the link is read only where a
        // block head lies within the file. Stopping at fileBlocks steps ends a chain that loops.
        // Each block must point back to the one just left, which is 0 for the first.
        if (block > fileBlocks || layout.chainBlocks >= fileBlocks || at + 6 > bytes.size() ||
            Le16(bytes, at + 2) != previous) {
            layout.chainIntact = false;
            break;
        }
        // The offset is that of the last record from the first, so a full block holds 74 * 27 =
        // 1998, and 1998 / 27 + 1 gives 75. It is signed, and so is the division, so that -27
        // counts as no records.
        auto lastOffset = static_cast<std::int16_t>(Le16(bytes, at + 4));
        layout.chainCount += lastOffset / static_cast<int>(layout.recordSize) + 1;
        layout.chainBlocks += 1;
        previous = block;
        block = Le16(bytes, at);
    }
    // The walk must end at the block the header names as last; for an empty table both are 0.
    if (previous != Le16(bytes, 0x10)) {
        layout.chainIntact = false;
    }
    return layout;
}

class PxTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorn-pxtable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "TakipData.DB";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void AppendRound(int records) {
        demo::PxTable table(file_);
        for (int i = 0; i < records; ++i) {
            // Numbering goes on from what the table already holds, so a later round continues the
            // sequence. The value follows from the position: the record at index 28 gets 1036 %
            // 1000 = 36.
            table.Append({table.Count() + 1, "2024-05-17 08:30:00", (table.Count() * 37) % 1000});
        }
        table.Close();
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(PxTableTest, CreatesAnEmptyUnkeyedTable) {
    demo::PxTable::Create(file_);
    Layout layout = ReadLayout(file_);
    EXPECT_EQ(layout.fileType, 2u);
    EXPECT_EQ(layout.recordSize, 27u);
    EXPECT_EQ(layout.headerCount, 0u);
    EXPECT_EQ(layout.chainBlocks, 0u);
    EXPECT_EQ(demo::PxTable(file_).Count(), 0);
}

// Counts around the first block boundary (75 records of 27 bytes fill a 2 KiB block)
// and over several blocks.
TEST_F(PxTableTest, AppendedCountIsInHeaderAndBlockChain) {
    // One record short of a full block, exactly full, and one over; then 151 = 2 * 75 + 1, the
    // first record of a third block, and 400, which needs six.
    for (int records : {1, 74, 75, 76, 151, 400}) {
        SCOPED_TRACE(records);
        // Create refuses an existing file, so the one from the previous count has to go first.
        fs::remove(file_);
        demo::PxTable::Create(file_);
        AppendRound(records);

        Layout layout = ReadLayout(file_);
        EXPECT_EQ(layout.headerCount, static_cast<std::uint32_t>(records));
        EXPECT_TRUE(layout.chainIntact);
        EXPECT_EQ(layout.chainCount, layout.headerCount);
        EXPECT_EQ(layout.chainBlocks, layout.usedBlocks);

        demo::PxTable table(file_);
        ASSERT_EQ(table.Count(), records);
        EXPECT_EQ(table.Read(0).sequence, 1);
        demo::DemoRecord last = table.Read(records - 1);
        EXPECT_EQ(last.sequence, records);
        EXPECT_EQ(last.timestamp, "2024-05-17 08:30:00");
        EXPECT_EQ(last.value, ((records - 1) * 37) % 1000);
    }
}

TEST_F(PxTableTest, RoundsOfAppendsAccumulate) {
    demo::PxTable::Create(file_);
    for (int round = 1; round <= 30; ++round) {
        // Each round opens the file anew. Round 25 ends at 75 records, a full block, so round 26
        // must start the second block on a reopened table.
        AppendRound(3);
        ASSERT_EQ(ReadLayout(file_).headerCount, static_cast<std::uint32_t>(3 * round));
    }
    Layout layout = ReadLayout(file_);
    EXPECT_TRUE(layout.chainIntact);
    EXPECT_EQ(layout.chainCount, 90u);
    demo::PxTable table(file_);
    for (std::int32_t i = 0; i < table.Count(); ++i) {
        ASSERT_EQ(table.Read(i).sequence, i + 1);
    }
}

TEST_F(PxTableTest, CreateLeavesAnExistingFileAlone) {
    demo::PxTable::Create(file_);
    // With records in the file, a Create that emptied it before throwing would show in the bytes.
    AppendRound(10);
    auto before = ReadAll(file_);
    EXPECT_THROW(demo::PxTable::Create(file_), demo::TableError);
    EXPECT_EQ(ReadAll(file_), before);
}

TEST_F(PxTableTest, UnusableFilesAreRefusedWithTheirName) {
    std::ofstream(dir_ / "garbage.DB") << "this is not a Paradox table";
    for (const char* name : {"missing.DB", "garbage.DB"}) {
        SCOPED_TRACE(name);
        try {
            demo::PxTable table(dir_ / name);
            // Reached only if the constructor accepted the file; the failure is recorded and the
            // loop still tries the next name.
            ADD_FAILURE() << "opened";
        } catch (const demo::TableError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

TEST_F(PxTableTest, CreateInAMissingDirectoryFails) {
    EXPECT_THROW(demo::PxTable::Create(dir_ / "no" / "TakipData.DB"), demo::TableError);
}

} // namespace
