#pragma once

#include "Engine.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

// The fixed part of a Paradox table's header (levels 3.0 to 7.x): the fields that
// opening, counting and the password check need, decoded and checked. The header is
// never encrypted, so all of this can be read without a password.
class ParadoxHeader {
public:
    // How many bytes to read from the start of the file: the fixed header and, from
    // level 4.x on, the extended data header.
    static constexpr std::size_t ReadSize = 0x78;

    // The outcome of a check: Ok, or the code and a short text of what is wrong.
    struct Check {
        Result code = code::Ok;
        std::string reason;
        explicit operator bool() const { return code == code::Ok; }
    };

    // Decodes the first bytes of a file (as many as were there, at most ReadSize) and
    // checks the fields against each other: a data table, a known level, sane sizes and
    // block numbers. On failure the header is left empty.
    Check Decode(std::span<const std::uint8_t> bytes);

    // Checks the decoded header against the length of the file: the header and the
    // header of the last block it names must lie inside the file. A file that ends
    // before them fails with TableIncomplete: it may be a table that is growing, seen
    // with a size from before it grew.
    Check CheckFileSize(std::uint64_t file_size) const;

    std::int32_t RecordCount() const { return static_cast<std::int32_t>(num_records_); }
    std::uint32_t BlockSize() const { return block_size_code_ * 1024u; }

    // The password checksum stored in the header; 0 when the table is not protected.
    std::uint32_t PasswordChecksum() const { return checksum_; }
    bool IsProtected() const { return checksum_ != 0; }

    // The code page the table was created in (for instance 437, 850 or 1252); 0 for the
    // levels before 4.x, whose header has no such field.
    std::uint16_t CodePage() const { return code_page_; }

private:
    std::uint16_t header_size_ = 0;
    std::uint8_t block_size_code_ = 0;
    std::uint32_t num_records_ = 0;
    std::uint16_t file_blocks_ = 0;
    std::uint32_t checksum_ = 0;
    std::uint16_t code_page_ = 0;
};

} // namespace engine
