#include "ParadoxHeader.h"

namespace engine {

namespace {

// Offsets of the header fields (all little-endian).
constexpr std::size_t RecordSizeAt = 0x00;
constexpr std::size_t HeaderSizeAt = 0x02;
constexpr std::size_t FileTypeAt = 0x04;
constexpr std::size_t BlockSizeCodeAt = 0x05;
constexpr std::size_t NumRecordsAt = 0x06;
constexpr std::size_t UsedBlocksAt = 0x0A;
constexpr std::size_t FileBlocksAt = 0x0C;
constexpr std::size_t FirstBlockAt = 0x0E;
constexpr std::size_t LastBlockAt = 0x10;
constexpr std::size_t NumFieldsAt = 0x21;
constexpr std::size_t Encryption1At = 0x25;
constexpr std::size_t VersionIdAt = 0x39;
constexpr std::size_t Encryption2At = 0x5C;
constexpr std::size_t CodePageAt = 0x6A;

// Length of the fixed header, and with the extended data header of level 4.x and later.
constexpr std::size_t FixedSize = 0x58;
constexpr std::size_t ExtendedSize = 0x78;
constexpr std::size_t BlockHeaderSize = 6;

// From level 4.x on, this value at 0x25 says that the checksum stands at 0x5C.
constexpr std::uint32_t ChecksumMovedMarker = 0xFF00FF00;

constexpr std::uint8_t FirstVersionId = 3;    // 3.0
constexpr std::uint8_t ExtendedVersionId = 5; // 4.x: first level with the extended header
constexpr std::uint8_t LastVersionId = 12;    // 7.x

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

const char* IndexKind(std::uint8_t file_type) {
    switch (file_type) {
    case 1:
        return "a primary index (.PX)";
    case 3:
    case 5:
        return "a secondary index (.Xnn)";
    case 4:
        return "a secondary index (.Ynn)";
    case 6:
    case 8:
        return "a composite secondary index (.XGn)";
    default:
        return "a composite secondary index (.YGn)";
    }
}

ParadoxHeader::Check Fail(Result code, std::string reason) {
    return {code, std::move(reason)};
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

ParadoxHeader::Check ParadoxHeader::Decode(std::span<const std::uint8_t> bytes) {
    *this = ParadoxHeader{};
    if (bytes.empty()) {
        return Fail(code::CorruptHeader, "the file is empty");
    }
    if (bytes.size() < FixedSize) {
        return Fail(code::CorruptHeader,
                    "the file is only " + Number(bytes.size()) + " bytes long, too short for a table header");
    }
    const std::uint8_t file_type = bytes[FileTypeAt];
    if (file_type > 8) {
        return Fail(code::CorruptHeader, "not a Paradox file (file type " + Number(file_type) + ")");
    }
    if (file_type != 0 && file_type != 2) {
        return Fail(code::NotATable,
                    std::string("the file is ") + IndexKind(file_type) + ", not a data table");
    }
    const std::uint8_t version_id = bytes[VersionIdAt];
    if (version_id < FirstVersionId || version_id > LastVersionId) {
        return Fail(code::UnknownVersion,
                    "format level id " + Number(version_id) + " is not one of 3 (3.0) to 12 (7.x)");
    }
    const bool extended = version_id >= ExtendedVersionId;
    if (extended && bytes.size() < ExtendedSize) {
        return Fail(code::CorruptHeader,
                    "the file is only " + Number(bytes.size()) + " bytes long, too short for a table header");
    }
    const std::uint8_t block_size_code = bytes[BlockSizeCodeAt];
    if (block_size_code < 1 || block_size_code > 32) {
        return Fail(code::CorruptHeader,
                    "block size code " + Number(block_size_code) + " is not one of 1 to 32");
    }
    const std::uint32_t block_size = block_size_code * 1024u;
    const std::uint16_t record_size = Le16(bytes, RecordSizeAt);
    if (record_size == 0 || record_size > block_size - BlockHeaderSize) {
        return Fail(code::CorruptHeader, "record size " + Number(record_size) + " does not fit a block of " +
                                             Number(block_size) + " bytes");
    }
    const std::uint16_t num_fields = Le16(bytes, NumFieldsAt);
    if (num_fields < 1 || num_fields > 255) {
        return Fail(code::CorruptHeader, "field count " + Number(num_fields) + " is not one of 1 to 255");
    }
    const std::uint16_t header_size = Le16(bytes, HeaderSizeAt);
    const std::size_t descriptors_end = (extended ? ExtendedSize : FixedSize) + 2u * num_fields;
    if (header_size < descriptors_end) {
        return Fail(code::CorruptHeader, "header size " + Number(header_size) + " is too small for " +
                                             Number(num_fields) + " fields");
    }
    const std::uint32_t num_records = Le32(bytes, NumRecordsAt);
    const std::uint16_t file_blocks = Le16(bytes, FileBlocksAt);
    const std::uint64_t capacity =
        static_cast<std::uint64_t>(file_blocks) * ((block_size - BlockHeaderSize) / record_size);
    if (num_records > 0x7FFFFFFFu || num_records > capacity) {
        return Fail(code::CorruptHeader, "record count " + Number(num_records) + " exceeds what " +
                                             Number(file_blocks) + " blocks can hold");
    }
    const std::uint16_t used_blocks = Le16(bytes, UsedBlocksAt);
    const std::uint16_t first_block = Le16(bytes, FirstBlockAt);
    const std::uint16_t last_block = Le16(bytes, LastBlockAt);
    if (first_block > file_blocks || last_block > file_blocks || used_blocks > file_blocks) {
        return Fail(code::CorruptHeader,
                    "a block number lies beyond the table's " + Number(file_blocks) + " blocks");
    }
    if (num_records > 0 && first_block == 0) {
        return Fail(code::CorruptHeader, "the header counts records but names no first block");
    }

    std::uint32_t checksum = Le32(bytes, Encryption1At);
    if (extended && checksum == ChecksumMovedMarker) {
        checksum = Le32(bytes, Encryption2At);
    }

    header_size_ = header_size;
    block_size_code_ = block_size_code;
    num_records_ = num_records;
    file_blocks_ = file_blocks;
    checksum_ = checksum;
    code_page_ = extended ? Le16(bytes, CodePageAt) : 0;
    return {};
}

ParadoxHeader::Check ParadoxHeader::CheckFileSize(std::uint64_t file_size) const {
    if (header_size_ > file_size) {
        return Fail(code::TableIncomplete, "header size " + Number(header_size_) + " exceeds the file's " +
                                               Number(file_size) + " bytes");
    }
    if (file_blocks_ > 0) {
        const std::uint64_t last_block_header_end =
            header_size_ + static_cast<std::uint64_t>(file_blocks_ - 1) * BlockSize() + BlockHeaderSize;
        if (file_size < last_block_header_end) {
            return Fail(code::TableIncomplete, "the file's " + Number(file_size) +
                                                   " bytes end before block " + Number(file_blocks_) +
                                                   " of " + Number(file_blocks_));
        }
    }
    return {};
}

} // namespace engine
