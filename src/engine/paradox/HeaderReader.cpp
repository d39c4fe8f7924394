#include "HeaderReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace engine {

namespace {

// The largest read that goes through the aligned buffer of a direct read.
constexpr std::size_t MaxRead = 512;

// The file systems whose page cache a writer on this machine writes through (the values
// of statfs's f_type, from the kernel's magic numbers). Anything else, a network file
// system, a file system in user space or one not named here, is read around its cache.
constexpr std::int64_t LocalFileSystems[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683E, // btrfs
    0x01021994, // tmpfs
    0x858458F6, // ramfs
    0x794C7630, // overlayfs
    0xF2F52010, // f2fs
    0x2FC12FC1, // zfs
    0xCA451A4E, // bcachefs
    0x4D44,     // vfat, msdos
    0x2011BAB0, // exfat
    0x5346544E, // ntfs, ntfs3
};

ssize_t ReadAt0(int fd, void* buffer, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

bool HeaderReader::IsLocal(std::int64_t file_system_type) {
    return std::find(std::begin(LocalFileSystems), std::end(LocalFileSystems), file_system_type) !=
           std::end(LocalFileSystems);
}

void HeaderReader::Choose(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) == 0 && IsLocal(static_cast<std::int64_t>(info.f_type))) {
        path_ = Path::PageCache;
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    path_ = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0 ? Path::Direct : Path::DropCache;
}

bool HeaderReader::Read(int fd, std::span<std::uint8_t> bytes, std::size_t* got, int* error) {
    *got = 0;
    const std::size_t size = std::min(bytes.size(), MaxRead);
    ssize_t read = 0;
    if (path_ == Path::Direct) {
        // Some file systems want the buffer of a direct read aligned to their blocks.
        alignas(MaxRead) std::array<std::uint8_t, MaxRead> aligned;
        read = ReadAt0(fd, aligned.data(), size);
        if (read >= 0) {
            std::memcpy(bytes.data(), aligned.data(), static_cast<std::size_t>(read));
            *got = static_cast<std::size_t>(read);
            return true;
        }
        if (errno != EINVAL) {
            *error = errno;
            return false;
        }
        // The file system refuses direct reads of this size: drop its cache instead.
        if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
        }
        path_ = Path::DropCache;
    }
    if (path_ == Path::DropCache) {
        ::posix_fadvise(fd, 0, static_cast<off_t>(size), POSIX_FADV_DONTNEED);
    }
    read = ReadAt0(fd, bytes.data(), size);
    if (read < 0) {
        *error = errno;
        return false;
    }
    *got = static_cast<std::size_t>(read);
    return true;
}

bool HeaderReader::FreshSize(int fd, std::uint64_t* size, int* error) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &info) != 0) {
        *error = errno;
        return false;
    }
    *size = info.stx_size;
    return true;
}

} // namespace engine
