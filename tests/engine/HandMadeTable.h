#pragma once

#include <cstdint>
#include <string>

// Builds a Paradox table file byte by byte, for the levels and the damage that no
// writing library produces: levels 3.0 to 4.x, protection by the checksum at 0x25,
// and every kind of broken header. By default it is a valid unkeyed table of the
// given level with one 10-byte field, records packed into 2 KiB blocks.
class HandMadeTable {
public:
    explicit HandMadeTable(std::uint8_t version_id = 12, std::uint32_t records = 3);

    HandMadeTable& Set8(std::size_t offset, std::uint8_t value);
    HandMadeTable& Set16(std::size_t offset, std::uint16_t value);
    HandMadeTable& Set32(std::size_t offset, std::uint32_t value);
    // Stores the password checksum where the level keeps it.
    HandMadeTable& Protect(std::uint32_t checksum);
    // Names the code page the table was created in (levels 4.x and later).
    HandMadeTable& CodePage(std::uint16_t code_page);
    // Cuts the file to `size` bytes.
    HandMadeTable& Truncate(std::size_t size);

    const std::string& Bytes() const { return bytes_; }

private:
    std::uint8_t version_id_;
    std::string bytes_;
};
