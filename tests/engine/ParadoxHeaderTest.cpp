#include "paradox/ParadoxHeader.h"

#include "HandMadeTable.h"

#include <gtest/gtest.h>

namespace {

using engine::ParadoxHeader;
namespace code = engine::code;

ParadoxHeader::Check DecodeAndCheckSize(const std::string& file, ParadoxHeader* header) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::size_t size = std::min(file.size(), ParadoxHeader::ReadSize);
    ParadoxHeader::Check check = header->Decode({data, size});
    return check ? header->CheckFileSize(file.size()) : check;
}

struct GoodCase {
    const char* name;
    std::uint8_t version_id;
    std::uint32_t records;
};

void PrintTo(const GoodCase& c, std::ostream* out) {
    *out << c.name;
}

class GoodHeaderTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodHeaderTest, EveryLevelGivesItsCount) {
    ParadoxHeader header;
    const auto check =
        DecodeAndCheckSize(HandMadeTable(GetParam().version_id, GetParam().records).Bytes(), &header);
    ASSERT_TRUE(check) << check.reason;
    EXPECT_EQ(header.RecordCount(), static_cast<std::int32_t>(GetParam().records));
    EXPECT_FALSE(header.IsProtected());
}

INSTANTIATE_TEST_SUITE_P(Levels, GoodHeaderTest,
                         testing::Values(GoodCase{"level30", 3, 7}, GoodCase{"level35", 4, 300},
                                         GoodCase{"level4x", 9, 1000}, GoodCase{"level5x", 11, 0},
                                         GoodCase{"level7x", 12, 205}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParadoxHeaderProtection, ChecksumIsReadWhereTheLevelKeepsIt) {
    for (std::uint8_t id : {3, 4, 9, 11, 12}) {
        ParadoxHeader header;
        ASSERT_TRUE(DecodeAndCheckSize(HandMadeTable(id).Protect(0x0A25E09A).Bytes(), &header)) << int(id);
        EXPECT_EQ(header.PasswordChecksum(), 0x0A25E09Au) << int(id);
    }
    // Levels 3.0 and 3.5 have field descriptors at 0x5C: a value there means nothing.
    ParadoxHeader header;
    ASSERT_TRUE(DecodeAndCheckSize(HandMadeTable(4).Set32(0x5C, 0x12345678).Bytes(), &header));
    EXPECT_FALSE(header.IsProtected());
    // From 4.x on, a value other than the marker at 0x25 is itself the checksum.
    ASSERT_TRUE(DecodeAndCheckSize(HandMadeTable(12).Set32(0x25, 0x0903CEFF).Bytes(), &header));
    EXPECT_EQ(header.PasswordChecksum(), 0x0903CEFFu);
}

struct BadCase {
    const char* name;
    std::string file;
    engine::Result code;
    const char* reason_part;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadHeaderTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadHeaderTest, IsRefusedWithItsReason) {
    ParadoxHeader header;
    const auto check = DecodeAndCheckSize(GetParam().file, &header);
    EXPECT_EQ(check.code, GetParam().code);
    EXPECT_NE(check.reason.find(GetParam().reason_part), std::string::npos) << check.reason;
}

INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, BadHeaderTest,
    testing::Values(
        BadCase{"empty", "", code::CorruptHeader, "empty"},
        BadCase{"shorter_than_fixed_header", HandMadeTable(4).Truncate(0x57).Bytes(), code::CorruptHeader,
                "87 bytes"},
        BadCase{"no_extended_header", HandMadeTable(12).Truncate(0x70).Bytes(), code::CorruptHeader,
                "112 bytes"},
        BadCase{"text_file", std::string(200, 'x'), code::CorruptHeader, "not a Paradox file"},
        BadCase{"primary_index", HandMadeTable().Set8(0x04, 1).Bytes(), code::NotATable, ".PX"},
        BadCase{"secondary_index", HandMadeTable().Set8(0x04, 4).Bytes(), code::NotATable, ".Ynn"},
        BadCase{"composite_index", HandMadeTable().Set8(0x04, 8).Bytes(), code::NotATable, ".XGn"},
        BadCase{"level_below_3", HandMadeTable().Set8(0x39, 2).Bytes(), code::UnknownVersion, "level id 2"},
        BadCase{"level_above_7x", HandMadeTable().Set8(0x39, 13).Bytes(), code::UnknownVersion,
                "level id 13"},
        BadCase{"block_code_0", HandMadeTable().Set8(0x05, 0).Bytes(), code::CorruptHeader,
                "block size code 0"},
        BadCase{"block_code_33", HandMadeTable().Set8(0x05, 33).Bytes(), code::CorruptHeader,
                "block size code 33"},
        BadCase{"record_size_0", HandMadeTable().Set16(0x00, 0).Bytes(), code::CorruptHeader,
                "record size 0"},
        BadCase{"record_larger_than_block", HandMadeTable().Set16(0x00, 2043).Bytes(), code::CorruptHeader,
                "record size 2043"},
        BadCase{"no_fields", HandMadeTable().Set16(0x21, 0).Bytes(), code::CorruptHeader, "field count 0"},
        BadCase{"too_many_fields", HandMadeTable().Set16(0x21, 256).Bytes(), code::CorruptHeader,
                "field count 256"},
        BadCase{"header_too_small_for_fields", HandMadeTable().Set16(0x02, 0x78).Bytes(), code::CorruptHeader,
                "header size 120"},
        BadCase{"header_larger_than_file", HandMadeTable(12, 0).Set16(0x02, 0x900).Bytes(),
                code::TableIncomplete, "exceeds the file"},
        BadCase{"negative_record_count", HandMadeTable().Set32(0x06, 0x80000000).Bytes(), code::CorruptHeader,
                "record count 2147483648"},
        BadCase{"more_records_than_blocks_hold", HandMadeTable(12, 204).Set32(0x06, 205).Bytes(),
                code::CorruptHeader, "record count 205"},
        BadCase{"last_block_beyond_file_blocks", HandMadeTable().Set16(0x10, 2).Bytes(), code::CorruptHeader,
                "block number"},
        BadCase{"used_blocks_beyond_file_blocks", HandMadeTable().Set16(0x0A, 5).Bytes(), code::CorruptHeader,
                "block number"},
        BadCase{"records_without_first_block", HandMadeTable().Set16(0x0E, 0).Bytes(), code::CorruptHeader,
                "no first block"},
        BadCase{"last_block_missing", HandMadeTable(12, 300).Truncate(0x800 + 2048 + 5).Bytes(),
                code::TableIncomplete, "end before block 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParadoxHeaderSize, ShortLastBlockIsAcceptedWhenItsHeaderIsThere) {
    // A genuine table can end part-way into its last block.
    ParadoxHeader header;
    const auto check =
        DecodeAndCheckSize(HandMadeTable(9, 300).Truncate(0x800 + 2048 + 1024).Bytes(), &header);
    EXPECT_TRUE(check) << check.reason;
    EXPECT_EQ(header.RecordCount(), 300);
}

} // namespace
