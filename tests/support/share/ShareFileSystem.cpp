#include "ShareFileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testshare {

namespace {

ShareFileSystem& Share() {
    return *static_cast<ShareFileSystem*>(fuse_get_context()->private_data);
}

// The path below the folder for a path of the share: "/a/b" is "a/b", "/" is ".".
std::string Below(const char* path) {
    while (*path == '/') {
        ++path;
    }
    return *path == '\0' ? std::string(".") : std::string(path);
}

int Fail() {
    return -errno;
}

// Whether the kernel interrupted the operation under way on this thread.
bool Interrupted() {
    return fuse_interrupted() != 0;
}

// A descriptor the kernel's file handle stands for.
int Fd(const fuse_file_info* info) {
    return static_cast<int>(info->fh);
}

// Whether another process holds a lock on the file below that a read or write of the
// range would run into.
bool Locked(int fd, off_t offset, size_t size, bool writing) {
    struct flock lock {};
    lock.l_type = writing ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = static_cast<off_t>(size);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    // The kernel would otherwise drop a file's pages whenever its modification time
    // changes; a client holding a lease keeps them.
    connection->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
    config->hard_remove = 1;
    config->use_ino = 1;
    auto* share = static_cast<ShareFileSystem*>(fuse_get_context()->private_data);
    share->Started(config);
    return share;
}

int Getattr(const char* path, struct stat* info, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Getattr); held != 0) {
        return held;
    }
    const int result = file != nullptr
                           ? ::fstat(Fd(file), info)
                           : ::fstatat(Share().Folder(), Below(path).c_str(), info, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : Fail();
}

int Readlink(const char* path, char* buffer, size_t size) {
    if (const int held = Share().Enter(Operation::Readlink); held != 0) {
        return held;
    }
    const ssize_t got = ::readlinkat(Share().Folder(), Below(path).c_str(), buffer, size - 1);
    if (got < 0) {
        return Fail();
    }
    buffer[got] = '\0';
    return 0;
}

int Mkdir(const char* path, mode_t mode) {
    if (const int held = Share().Enter(Operation::Mkdir); held != 0) {
        return held;
    }
    return ::mkdirat(Share().Folder(), Below(path).c_str(), mode) == 0 ? 0 : Fail();
}

int Unlink(const char* path) {
    if (const int held = Share().Enter(Operation::Unlink); held != 0) {
        return held;
    }
    return ::unlinkat(Share().Folder(), Below(path).c_str(), 0) == 0 ? 0 : Fail();
}

int Rmdir(const char* path) {
    if (const int held = Share().Enter(Operation::Rmdir); held != 0) {
        return held;
    }
    return ::unlinkat(Share().Folder(), Below(path).c_str(), AT_REMOVEDIR) == 0 ? 0 : Fail();
}

int Symlink(const char* target, const char* path) {
    if (const int held = Share().Enter(Operation::Symlink); held != 0) {
        return held;
    }
    return ::symlinkat(target, Share().Folder(), Below(path).c_str()) == 0 ? 0 : Fail();
}

int Rename(const char* from, const char* to, unsigned int flags) {
    if (const int held = Share().Enter(Operation::Rename); held != 0) {
        return held;
    }
    if (flags != 0) {
        return -EINVAL;
    }
    return ::renameat(Share().Folder(), Below(from).c_str(), Share().Folder(), Below(to).c_str()) == 0
               ? 0
               : Fail();
}

int Chmod(const char* path, mode_t mode, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Chmod); held != 0) {
        return held;
    }
    const int result = file != nullptr ? ::fchmod(Fd(file), mode)
                                       : ::fchmodat(Share().Folder(), Below(path).c_str(), mode, 0);
    return result == 0 ? 0 : Fail();
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Truncate); held != 0) {
        return held;
    }
    if (file != nullptr) {
        return ::ftruncate(Fd(file), size) == 0 ? 0 : Fail();
    }
    const int fd = ::openat(Share().Folder(), Below(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail();
    }
    const int result = ::ftruncate(fd, size) == 0 ? 0 : Fail();
    ::close(fd);
    return result;
}

// How the kernel may cache the file just opened: its pages from open to open, or none.
// A file opened for reading only is closed without a flush: a network client sends its
// server nothing when such a file is closed, while the kernel would otherwise ask the
// share at every close, and a held share would hold the closing.
void CacheAsTold(fuse_file_info* file) {
    const bool kept = Share().Settings().Cache() == CacheMode::Kept;
    file->keep_cache = kept ? 1 : 0;
    file->direct_io = kept ? 0 : 1;
    file->noflush = (file->flags & O_ACCMODE) == O_RDONLY ? 1 : 0;
}

int Open(const char* path, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Open); held != 0) {
        return held;
    }
    const int fd =
        ::openat(Share().Folder(), Below(path).c_str(), (file->flags & ~(O_NOFOLLOW | O_DIRECT)) | O_CLOEXEC);
    if (fd < 0) {
        return Fail();
    }
    file->fh = static_cast<std::uint64_t>(fd);
    CacheAsTold(file);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Create); held != 0) {
        return held;
    }
    const int fd = ::openat(Share().Folder(), Below(path).c_str(),
                            (file->flags & ~O_DIRECT) | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        return Fail();
    }
    file->fh = static_cast<std::uint64_t>(fd);
    CacheAsTold(file);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Read); held != 0) {
        return held;
    }
    if (Share().Settings().Locks() == LockMode::Mandatory) {
        const int fd = Fd(file);
        if (const int waited =
                Share().Settings().WaitForLock([&] { return Locked(fd, offset, size, false); }, Interrupted);
            waited != 0) {
            return waited;
        }
    }
    const ssize_t got = ::pread(Fd(file), buffer, size, offset);
    return got >= 0 ? static_cast<int>(got) : Fail();
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Write); held != 0) {
        return held;
    }
    if (Share().Settings().Locks() == LockMode::Mandatory && Locked(Fd(file), offset, size, true)) {
        return -EIO;
    }
    const ssize_t wrote = ::pwrite(Fd(file), buffer, size, offset);
    return wrote >= 0 ? static_cast<int>(wrote) : Fail();
}

int Statfs(const char*, struct statvfs* info) {
    if (const int held = Share().Enter(Operation::Statfs); held != 0) {
        return held;
    }
    return ::fstatvfs(Share().Folder(), info) == 0 ? 0 : Fail();
}

int Flush(const char*, fuse_file_info*) {
    return Share().Enter(Operation::Flush);
}

int Release(const char*, fuse_file_info* file) {
    // The descriptor is closed whatever the settings say: the kernel has let go of it.
    Share().Enter(Operation::Release);
    ::close(Fd(file));
    return 0;
}

int Fsync(const char*, int data_only, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Fsync); held != 0) {
        return held;
    }
    return (data_only != 0 ? ::fdatasync(Fd(file)) : ::fsync(Fd(file))) == 0 ? 0 : Fail();
}

int Opendir(const char* path, fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Opendir); held != 0) {
        return held;
    }
    const int fd = ::openat(Share().Folder(), Below(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Fail();
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
            fuse_readdir_flags) {
    if (const int held = Share().Enter(Operation::Readdir); held != 0) {
        return held;
    }
    // The listing reads a descriptor of its own, so that every readdir starts afresh.
    const int fd = ::openat(Fd(file), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Fail();
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), &::closedir);
    if (!listing) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    return 0;
}

int Releasedir(const char*, fuse_file_info* file) {
    Share().Enter(Operation::Releasedir);
    ::close(Fd(file));
    return 0;
}

int Utimens(const char* path, const timespec times[2], fuse_file_info* file) {
    if (const int held = Share().Enter(Operation::Utimens); held != 0) {
        return held;
    }
    const int result = file != nullptr
                           ? ::futimens(Fd(file), times)
                           : ::utimensat(Share().Folder(), Below(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : Fail();
}

fuse_operations MakeOperations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = Getattr;
    operations.readlink = Readlink;
    operations.mkdir = Mkdir;
    operations.unlink = Unlink;
    operations.rmdir = Rmdir;
    operations.symlink = Symlink;
    operations.rename = Rename;
    operations.chmod = Chmod;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.create = Create;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = Statfs;
    operations.flush = Flush;
    operations.release = Release;
    operations.fsync = Fsync;
    operations.opendir = Opendir;
    operations.readdir = Readdir;
    operations.releasedir = Releasedir;
    operations.utimens = Utimens;
    return operations;
}

} // namespace

const fuse_operations& ShareFileSystem::Operations() {
    static const fuse_operations operations = MakeOperations();
    return operations;
}

int ShareFileSystem::Enter(Operation operation) {
    const int held = settings_.Enter(operation, Interrupted);
    if (config_ != nullptr) {
        // The answer to this operation is made on this thread after it returns, so the
        // timeouts it carries are set here rather than by the control thread.
        const double timeout = settings_.AttributeTimeout();
        config_->attr_timeout = timeout;
        config_->entry_timeout = timeout;
        config_->negative_timeout = timeout;
    }
    return held;
}

} // namespace testshare
