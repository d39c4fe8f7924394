/*
 * The constructor sizes a zero-filled buffer for the header and blocks, then writes the header
 * fields and links the blocks. The setters overwrite bytes in place, low byte first, and return
 * the object so that calls chain. They leave related fields alone, so a test can make one field
 * contradict the rest.
 */
#include "HandMadeTable.h"

HandMadeTable::HandMadeTable(std::uint8_t version_id, std::uint32_t records) : version_id_(version_id) {
    constexpr std::uint16_t RecordSize = 10;
    constexpr std::uint32_t BlockSize = 2048;
    // A block's own header takes 6 bytes, so (2048 - 6) / 10 gives 204 records.
    constexpr std::uint32_t PerBlock = (BlockSize - 6) / RecordSize;
    const bool extended = version_id >= 5;
    // Level 3.0 tables have short unaligned headers; later levels use 0x800.
    const std::uint16_t header_size = version_id == 3 ? 0x58 + 2 + 40 : 0x800;
    // Rounds up: 204 records take one block, 205 take two and 0 take none.
    const std::uint16_t blocks = static_cast<std::uint16_t>((records + PerBlock - 1) / PerBlock);
    bytes_.assign(header_size + blocks * BlockSize, '\0');

    Set16(0x00, RecordSize);
    Set16(0x02, header_size);
    Set8(0x04, 2);
    Set8(0x05, BlockSize / 1024);
    Set32(0x06, records);
    Set16(0x0A, blocks);
    Set16(0x0C, blocks);
    Set16(0x0E, blocks > 0 ? 1 : 0);
    Set16(0x10, blocks);
    Set16(0x21, 1);
    Set8(0x39, version_id);
    const std::size_t descriptors = extended ? 0x78 : 0x58;
    if (extended) {
        Set16(0x58, static_cast<std::uint16_t>(0x0100 + version_id));
        Set16(0x5A, static_cast<std::uint16_t>(0x0100 + version_id));
    }
    Set8(descriptors, 0x01); // alpha
    Set8(descriptors + 1, RecordSize);

    std::uint32_t left = records;
    for (std::uint16_t block = 1; block <= blocks; ++block) {
        const std::uint32_t here = left < PerBlock ? left : PerBlock;
        const std::size_t at = header_size + (block - 1) * BlockSize;
        Set16(at, block < blocks ? static_cast<std::uint16_t>(block + 1) : 0);
        Set16(at + 2, static_cast<std::uint16_t>(block - 1));
        // Holds the offset of the block's last record, not a count: 204 records give 2030, one
        // gives 0.
        Set16(at + 4, static_cast<std::uint16_t>((here - 1) * RecordSize));
        left -= here;
    }
}

// The offset must lie inside the current bytes, because indexing does not grow the string.
HandMadeTable& HandMadeTable::Set8(std::size_t offset, std::uint8_t value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
}

HandMadeTable& HandMadeTable::Set16(std::size_t offset, std::uint16_t value) {
    Set8(offset, static_cast<std::uint8_t>(value));
    return Set8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

HandMadeTable& HandMadeTable::Set32(std::size_t offset, std::uint32_t value) {
    Set16(offset, static_cast<std::uint16_t>(value));
    return Set16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The branch follows the level given to the constructor, even if the byte at 0x39 was patched
// since.
HandMadeTable& HandMadeTable::Protect(std::uint32_t checksum) {
    if (version_id_ >= 5) {
        Set32(0x25, 0xFF00FF00);
        return Set32(0x5C, checksum);
    }
    return Set32(0x25, checksum);
}

HandMadeTable& HandMadeTable::CodePage(std::uint16_t code_page) {
    return Set16(0x6A, code_page);
}

HandMadeTable& HandMadeTable::Truncate(std::size_t size) {
    bytes_.resize(size);
    return *this;
}
