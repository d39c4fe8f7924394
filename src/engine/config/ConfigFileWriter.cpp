#include "ConfigFileWriter.h"

#include "base/SystemError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// The most links followed, as the system itself allows.
constexpr int MaxLinks = 40;

bool Fail(std::string* error, const std::string& what, const std::string& path, int number) {
    *error = what + " " + path + ": " + base::SystemError::Text(number);
    return false;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The file a path names once every symbolic link on its last part is followed; a
// dangling link gives the missing file it names, which the edit then creates.
bool FollowLinks(const std::string& path, std::string* target, std::string* error) {
    std::filesystem::path current = path;
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                *target = current.string();
                return true;
            }
            return Fail(error, "cannot look at", current.string(), errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            *target = current.string();
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (size < 0 || static_cast<std::size_t>(size) == sizeof buffer) {
            return Fail(error, "cannot read the link", current.string(), size < 0 ? errno : ENAMETOOLONG);
        }
        const std::filesystem::path next(std::string(buffer, static_cast<std::size_t>(size)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return Fail(error, "cannot follow the links of", path, ELOOP);
}

// The temporary file of a write, removed unless it took the old file's place, however
// the write ends.
struct Temporary {
    std::string path;
    bool renamed = false;
    ~Temporary() {
        if (!renamed && !path.empty()) {
            ::unlink(path.c_str());
        }
    }
};

} // namespace

bool ConfigFileWriter::Begin(const std::string& path, std::string* error) {
    if (!FollowLinks(path, &target_, error)) {
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(target_).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        return Fail(error, "cannot create the folder", folder.string(), failure.value());
    }
    folder_ = base::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) {
        return Fail(error, "cannot open the folder", folder.string(), errno);
    }
    int locked = 0;
    while ((locked = ::flock(folder_.Get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        return Fail(error, "cannot lock the folder", folder.string(), errno);
    }
    struct stat info {};
    bool exists = false;
    return CheckEditable(&info, &exists, error);
}

bool ConfigFileWriter::CheckEditable(struct stat* info, bool* exists, std::string* error) const {
    *exists = ::stat(target_.c_str(), info) == 0;
    if (!*exists) {
        return errno == ENOENT || Fail(error, "cannot look at", target_, errno);
    }
    if (!S_ISREG(info->st_mode)) {
        return Fail(error, "cannot edit", target_, S_ISDIR(info->st_mode) ? EISDIR : EINVAL);
    }
    // The folder may let the caller replace a file that the caller may not write; the
    // file's own permission decides.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(error, "cannot edit", target_, errno);
    }
    if (info->st_nlink > 1) {
        *error = "cannot edit " + target_ + ": it has " + std::to_string(info->st_nlink) +
                 " hard links, which replacing it would split; the file is left as it is";
        return false;
    }
    return true;
}

bool ConfigFileWriter::Write(const std::string& text, std::string* error) const {
    if (!folder_) {
        *error = "the configuration was not read for editing";
        return false;
    }
    struct stat old {};
    bool exists = false;
    if (!CheckEditable(&old, &exists, error)) {
        return false;
    }
    std::string name = target_ + ".XXXXXX";
    base::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) {
        return Fail(error, "cannot create a file beside", target_, errno);
    }
    Temporary temporary{std::move(name)};
    struct stat made {};
    if (::fstat(fd.Get(), &made) != 0) {
        return Fail(error, "cannot look at", temporary.path, errno);
    }
    // The new file keeps the old one's owner and group, as root may give them; a user
    // who may not is refused rather than taking the file over.
    if (exists && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
        return Fail(error, "cannot give the owner and group of " + target_ + " to", temporary.path, errno);
    }
    mode_t mode = old.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.Get(), mode) != 0) {
        return Fail(error, "cannot set the mode of", temporary.path, errno);
    }
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0 || !fd.Close()) {
        return Fail(error, "cannot write", temporary.path, errno);
    }
    if (::rename(temporary.path.c_str(), target_.c_str()) != 0) {
        return Fail(error, "cannot replace " + target_ + " with", temporary.path, errno);
    }
    temporary.renamed = true;
    // Without this the rename may be lost in a crash although the command succeeded.
    if (::fsync(folder_.Get()) != 0) {
        return Fail(error, "the new file is in place but the folder could not be synced: fsync of",
                    std::filesystem::path(target_).parent_path().string(), errno);
    }
    return true;
}

} // namespace engine
