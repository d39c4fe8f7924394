/*
 * Turns the leading bytes of a Paradox table file into the members of ParadoxHeader and refuses
 * values that contradict each other. Decode looks only at the bytes it is given, and its checks
 * build on one another: sizes first, then file type and version, then the fields whose limits
 * depend on these. CheckFileSize compares the stored members with the real length of the file, so
 * it has a meaning only after a successful Decode. Both report a failure as a code with a reason
 * in words.
 */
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

// Length of the fixed header, and with the extended data header of level 4.x and later.
constexpr std::size_t FixedSize = 0x58;
constexpr std::size_t ExtendedSize = 0x78;
constexpr std::size_t BlockHeaderSize = 6;

// From level 4.x on, this value at 0x25 says that the checksum stands at 0x5C.
constexpr std::uint32_t ChecksumMovedMarker = 0xFF00FF00;

constexpr std::uint8_t FirstVersionId = 3;    // 3.0
constexpr std::uint8_t ExtendedVersionId = 5; // 4.x: first level with the extended header
constexpr std::uint8_t LastVersionId = 12;    // 7.x

// Does no bounds check: the caller must know that at + 1 lies within bytes. The bytes 00 08 give
// 0x0800, that is 2048.
std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Expects an index type. Decode has already turned away values above 8 and never passes 0 or 2, so
// the default case stands for 7.
const char* IndexKind(std::uint8_t fileType) {
    switch (fileType) {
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

// The members are reset first and assigned only after the last check, so a failed call leaves the
// defaults and never a mix of old and new values.
ParadoxHeader::Check ParadoxHeader::Decode(std::span<const std::uint8_t> bytes) {
    *this = ParadoxHeader{};
    if (bytes.empty()) {
        return Fail(code::CorruptHeader, "the file is empty");
    }
    // The fields read on the strength of this test all end below 0x58; only the second checksum
    // place lies beyond it and needs the longer test further down.
    if (bytes.size() < FixedSize) {
        return Fail(code::CorruptHeader,
                    "the file is only " + Number(bytes.size()) + " bytes long, too short for a table header");
    }
    const std::uint8_t fileType = bytes[FileTypeAt];
    if (fileType > 8) {
        return Fail(code::CorruptHeader, "not a Paradox file (file type " + Number(fileType) + ")");
    }
    if (fileType != 0 && fileType != 2) {
        return Fail(code::NotATable,
                    std::string("the file is ") + IndexKind(fileType) + ", not a data table");
    }
    const std::uint8_t versionId = bytes[VersionIdAt];
    if (versionId < FirstVersionId || versionId > LastVersionId) {
        return Fail(code::UnknownVersion,
                    "format level id " + Number(versionId) + " is not one of 3 (3.0) to 12 (7.x)");
    }
    // The longer header can be demanded only once the version is known, since a level 3 file may
    // rightly end before 0x78.
    const bool extended = versionId >= ExtendedVersionId;
    if (extended && bytes.size() < ExtendedSize) {
        return Fail(code::CorruptHeader,
                    "the file is only " + Number(bytes.size()) + " bytes long, too short for a table header");
    }
    const std::uint8_t blockSizeCode = bytes[BlockSizeCodeAt];
    if (blockSizeCode < 1 || blockSizeCode > 32) {
        return Fail(code::CorruptHeader,
                    "block size code " + Number(blockSizeCode) + " is not one of 1 to 32");
    }
    // Codes 1 to 32 give blocks of 1024 to 32768 bytes, so subtracting the 6-byte block header
    // below cannot wrap.
    const std::uint32_t blockSize = blockSizeCode * 1024u;
    const std::uint16_t recordSize = Le16(bytes, RecordSizeAt);
    // Zero must be refused here because the capacity below divides by the record size. With code
    // 2, a record may take at most 2048 - 6 = 2042 bytes.
    if (recordSize == 0 || recordSize > blockSize - BlockHeaderSize) {
        return Fail(code::CorruptHeader, "record size " + Number(recordSize) + " does not fit a block of " +
                                             Number(blockSize) + " bytes");
    }
    const std::uint16_t numFields = Le16(bytes, NumFieldsAt);
    if (numFields < 1 || numFields > 255) {
        return Fail(code::CorruptHeader, "field count " + Number(numFields) + " is not one of 1 to 255");
    }
    const std::uint16_t headerSize = Le16(bytes, HeaderSizeAt);
    // Requires room for two bytes per field after the header proper: with 10 fields, 88 + 20 = 108
    // bytes, or 120 + 20 = 140 with the extended header.
    const std::size_t descriptorsEnd = (extended ? ExtendedSize : FixedSize) + 2u * numFields;
    if (headerSize < descriptorsEnd) {
        return Fail(code::CorruptHeader, "header size " + Number(headerSize) + " is too small for " +
                                             Number(numFields) + " fields");
    }
    const std::uint32_t numRecords = Le32(bytes, NumRecordsAt);
    const std::uint16_t fileBlocks = Le16(bytes, FileBlocksAt);
    // Records do not span blocks, so the division drops the remainder: blocks of 2048 bytes and
    // records of 100 give 2042 / 100 = 20 per block, and 5 blocks hold 100. With no blocks the
    // capacity is 0 and only an empty table passes.
    const std::uint64_t capacity =
        static_cast<std::uint64_t>(fileBlocks) * ((blockSize - BlockHeaderSize) / recordSize);
    if (numRecords > 0x7FFFFFFFu || numRecords > capacity) {
        return Fail(code::CorruptHeader, "record count " + Number(numRecords) + " exceeds what " +
                                             Number(fileBlocks) + " blocks can hold");
    }
    const std::uint16_t usedBlocks = Le16(bytes, UsedBlocksAt);
    const std::uint16_t firstBlock = Le16(bytes, FirstBlockAt);
    const std::uint16_t lastBlock = Le16(bytes, LastBlockAt);
    // Blocks are numbered from 1, so a number equal to fileBlocks is still valid, and 0 names no
    // block. These three values are checked but not kept.
    if (firstBlock > fileBlocks || lastBlock > fileBlocks || usedBlocks > fileBlocks) {
        return Fail(code::CorruptHeader,
                    "a block number lies beyond the table's " + Number(fileBlocks) + " blocks");
    }
    if (numRecords > 0 && firstBlock == 0) {
        return Fail(code::CorruptHeader, "the header counts records but names no first block");
    }

    // For version ids below 5 the value at 0x25 is taken as it stands, even if it equals the
    // marker. The second place ends at 0x60, within the 0x78 bytes checked for extended headers.
    std::uint32_t checksum = Le32(bytes, Encryption1At);
    if (extended && checksum == ChecksumMovedMarker) {
        checksum = Le32(bytes, Encryption2At);
    }

    headerSize_ = headerSize;
    blockSizeCode_ = blockSizeCode;
    numRecords_ = numRecords;
    fileBlocks_ = fileBlocks;
    versionId_ = versionId;
    checksum_ = checksum;
    return {};
}

ParadoxHeader::Check ParadoxHeader::CheckFileSize(std::uint64_t fileSize) const {
    if (headerSize_ > fileSize) {
        return Fail(code::CorruptHeader, "header size " + Number(headerSize_) + " exceeds the file's " +
                                             Number(fileSize) + " bytes");
    }
    // Without blocks the header check is enough, and fileBlocks_ - 1 would turn into a huge
    // number.
    if (fileBlocks_ > 0) {
        // Only the header of the last block must be present; its data may be cut short. With a
        // header of 2048 bytes and 3 blocks of 2048, the file needs 2048 + 2 * 2048 + 6 = 6150
        // bytes.
        const std::uint64_t lastBlockHeaderEnd =
            headerSize_ + static_cast<std::uint64_t>(fileBlocks_ - 1) * BlockSize() + BlockHeaderSize;
        if (fileSize < lastBlockHeaderEnd) {
            return Fail(code::CorruptHeader, "the file's " + Number(fileSize) + " bytes end before block " +
                                                 Number(fileBlocks_) + " of " + Number(fileBlocks_));
        }
    }
    return {};
}

} // namespace engine
