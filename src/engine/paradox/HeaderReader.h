#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

// Reads the start of a table file as the file holds it now, whoever caches it.
//
// On a local disk the kernel's page cache is the file itself: a writer on the same
// machine writes through it, so a plain read is fresh and costs no disk access. A share
// is different: the client caches pages and sizes for a server that another machine
// writes, and may go on answering from that cache for as long as it holds a lease (SMB)
// or its attribute cache lasts (NFS, file systems in user space). There every read
// goes around the cache, with O_DIRECT on the descriptor where the file system takes
// it, else by dropping the cached pages of the range first, so that each read reaches
// the server: one read a count, however the share is mounted.
class HeaderReader {
public:
    // How reads of a file reach it.
    enum class Path : std::uint8_t {
        PageCache, // a local file system: the cache is the file
        Direct,    // O_DIRECT on the descriptor
        DropCache, // the cached pages of the range are dropped before each read
    };

    // Chooses the path for `fd` from the file system it lies on, and sets O_DIRECT on the
    // descriptor for the Direct path.
    void Choose(int fd);

    // Reads up to `bytes.size()` bytes (at most 512) from offset 0 into `bytes`; `*got`
    // is how many came. False with `*error` set (an errno) when the read fails. A file
    // system that refuses a direct read of this size is read with DropCache from then on.
    bool Read(int fd, std::span<std::uint8_t> bytes, std::size_t* got, int* error);

    Path Route() const { return path_; }

    // The file's size as its server has it now: a client with an attribute cache is made
    // to ask again (statx with AT_STATX_FORCE_SYNC). False with `*error` set on failure.
    static bool FreshSize(int fd, std::uint64_t* size, int* error);

    // Whether a file system (statfs's f_type) keeps file pages for a local disk or memory,
    // coherent with every writer on this machine.
    static bool IsLocal(std::int64_t file_system_type);

private:
    Path path_ = Path::PageCache;
};

} // namespace engine
