#include "DatabaseDirectory.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "paradox/HeaderReader.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <vector>

namespace engine {

namespace {

// The folder is held by a path handle, which needs no permission to list it: tables are
// looked up by name in it, which needs only the permission to enter it (a share's folder
// often has mode 0311, entered but not listed). A path handle does no I/O on the folder
// either, so opening one on a share asks nothing of the server.
int OpenFolder(const std::string& path) {
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

void DatabaseDirectory::Held(base::UniqueFd fd) {
    fd_ = std::move(fd);
    struct statfs info {};
    local_ = fd_ && ::fstatfs(fd_.Get(), &info) == 0 &&
             HeaderReader::IsLocal(static_cast<std::int64_t>(info.f_type));
}

Result DatabaseDirectory::Open(const std::string& path, ErrorStack& errors) {
    path_ = path;
    Held(base::UniqueFd(OpenFolder(path)));
    if (fd_ && ::faccessat(fd_.Get(), ".", X_OK, AT_EACCESS) == 0) {
        return code::Ok;
    }
    const int error = errno;
    fd_.Reset();
    if (error == ENOENT || error == ENOTDIR) {
        errors.Raise(code::DirectoryNotFound, error, path);
        return errors.Add(code::DirectoryNotFound, error,
                          error == ENOTDIR ? "the path is not a folder" : "no such folder");
    }
    return errors.RaiseSystem(code::DirectoryUnreadable, error, path);
}

void DatabaseDirectory::Reopen() {
    if (base::UniqueFd fd(OpenFolder(path_)); fd) {
        Held(std::move(fd));
    }
}

std::string DatabaseDirectory::PathOf(std::string_view file_name) const {
    std::string path = path_;
    // Both "/data" and "/data/" give "/data/A.DB".
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += file_name;
    return path;
}

bool DatabaseDirectory::IsPlainName(std::string_view name) {
    // The length 3 makes the NUL part of the refused set; a NUL in a name would cut it short at
    // c_str(). The pair ".." is refused anywhere, so "a..b" fails too.
    return !name.empty() && name != "." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

Result DatabaseDirectory::FindTable(std::string_view name, std::string* file_name, mode_t* type,
                                    ErrorStack& errors) const {
    const std::string wanted(name);
    struct stat info {};
    if (::fstatat(fd_.Get(), wanted.c_str(), &info, 0) == 0) {
        *file_name = wanted;
        *type = info.st_mode & S_IFMT;
        return code::Ok;
    }
    if (errno != ENOENT) {
        return errors.RaiseSystem(code::TableUnreadable, errno, PathOf(wanted));
    }

    // The listing gets a descriptor of its own, which closedir closes; the listing is
    // closed however this ends, also when collecting the names runs out of memory.
    const int list_fd = ::openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) {
        if (const int error = errno; error == EACCES) {
            // A folder that may be entered but not listed has only the exact name.
            errors.Raise(code::TableNotFound, ENOENT, PathOf(wanted));
            return errors.Add(code::TableNotFound, error,
                              "the folder may not be listed, so only the name as written was looked for");
        }
        return errors.RaiseSystem(code::TableNotFound, errno, PathOf(wanted));
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(list_fd), &::closedir);
    if (!listing) {
        const int error = errno;
        ::close(list_fd);
        return errors.RaiseSystem(code::TableNotFound, error, PathOf(wanted));
    }
    std::vector<std::string> matches;
    mode_t found_type = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (TextCase::Equal(entry->d_name, wanted)) {
            matches.emplace_back(entry->d_name);
            found_type = TypeOf(*entry);
        }
    }

    if (matches.empty()) {
        return errors.Raise(code::TableNotFound, ENOENT, PathOf(wanted));
    }
    if (matches.size() > 1) {
        errors.Raise(code::AmbiguousTable, 0, PathOf(wanted));
        return errors.Add(code::AmbiguousTable, 0, "for instance " + matches[0] + " and " + matches[1]);
    }
    *file_name = matches.front();
    *type = found_type;
    return code::Ok;
}

mode_t DatabaseDirectory::TypeOf(const dirent& entry) const {
    switch (entry.d_type) {
    case DT_REG:
        return S_IFREG;
    case DT_DIR:
        return S_IFDIR;
    case DT_FIFO:
        return S_IFIFO;
    case DT_CHR:
        return S_IFCHR;
    case DT_BLK:
        return S_IFBLK;
    case DT_SOCK:
        return S_IFSOCK;
    default:
        break;
    }
    // A symbolic link is followed, and some file systems do not say the type.
    struct stat info {};
    // Flags of 0 make fstatat follow the link. A link without a target gives 0, which
    // TableFile::Open lets through to its own checks.
    return ::fstatat(fd_.Get(), entry.d_name, &info, 0) == 0 ? info.st_mode & S_IFMT : 0;
}

} // namespace engine
