#include "odbc/OdbcDatabaseFile.h"

#include "ErrorStack.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace engine {

namespace {

std::string Absolute(std::string_view path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ignored);
    return absolute.empty() ? std::string(path) : absolute.string();
}

} // namespace

Result OdbcDatabaseFile::Find(std::string_view path, ErrorStack& errors) {
    held_ = false;
    path_ = Absolute(path);
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            errors.Raise(code::ServerConnectFailed, 0, "the database file does not exist");
            return errors.Add(code::ServerConnectFailed, 0, path_);
        }
        return errors.RaiseSystem(code::ServerConnectFailed, error, path_);
    }
    if (!S_ISREG(info.st_mode)) {
        errors.Raise(code::ServerConnectFailed, 0, "the database file is not a file");
        return errors.Add(code::ServerConnectFailed, 0, path_);
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    held_ = true;
    return code::Ok;
}

void OdbcDatabaseFile::TakeIfFile(std::string_view path) {
    held_ = false;
    struct stat info {};
    if (path.empty() || ::stat(Absolute(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    path_ = Absolute(path);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    held_ = true;
}

OdbcDatabaseFile::Look OdbcDatabaseFile::Compare(int* error) const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        *error = errno;
        return Look::Gone;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = 0;
        return Look::Gone;
    }
    return info.st_dev == device_ && info.st_ino == inode_ ? Look::Same : Look::Replaced;
}

Result OdbcDatabaseFile::RaiseGone(int error, ErrorStack& errors) const {
    if (error == 0 || error == ENOENT || error == ENOTDIR) {
        errors.Raise(code::ServerConnectFailed, 0, "the database file is gone");
        return errors.Add(code::ServerConnectFailed, 0, path_);
    }
    return errors.RaiseSystem(code::ServerConnectFailed, error, path_);
}

} // namespace engine
