#include "paradox/ParadoxHeader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

// Feeds arbitrary bytes to the table header reader, as a damaged or hostile file would.
// Besides the sanitizers' checks on every read, it holds the reader to the promises the
// engine relies on: an accepted header gives a count of 0 or more and a block size of 1
// to 32 KiB, a refused one leaves nothing behind, and a size check that passes still
// passes for any longer file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes choose the file size that the check compares with, so that
    // sizes far beyond the bytes read are tried too.
    std::uint64_t file_size = size;
    if (size >= sizeof file_size) {
        std::memcpy(&file_size, data, sizeof file_size);
        data += sizeof file_size;
        size -= sizeof file_size;
    }
    const std::size_t read = size < engine::ParadoxHeader::ReadSize ? size : engine::ParadoxHeader::ReadSize;

    engine::ParadoxHeader header;
    const engine::ParadoxHeader::Check decoded = header.Decode(std::span(data, read));
    if (!decoded) {
        if (decoded.code == engine::code::Ok || decoded.reason.empty() || header.RecordCount() != 0 ||
            header.IsProtected() || header.BlockSize() != 0) {
            std::abort();
        }
        return 0;
    }
    if (header.RecordCount() < 0 || header.BlockSize() < 1024 || header.BlockSize() > 32 * 1024) {
        std::abort();
    }
    if (header.CheckFileSize(file_size) && file_size < UINT64_MAX && !header.CheckFileSize(file_size + 1)) {
        std::abort();
    }
    return 0;
}
