#include "ConfigFileWriter.h"

#include "UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

bool Fail(std::string* error, const std::string& what, const std::string& path, int number) {
    *error = what + " " + path + ": " + std::strerror(number);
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

// The mode a new file gets: what the old one had, else the usual one for the umask.
mode_t ModeFor(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool ConfigFileWriter::Write(const std::string& requested, const std::string& text, std::string* error) {
    std::string path = requested;
    char resolved[PATH_MAX];
    struct stat link {};
    if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::realpath(requested.c_str(), resolved) != nullptr) {
        path = resolved;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code failure;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            return Fail(error, "cannot create the folder", folder.string(), failure.value());
        }
    }
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        return Fail(error, "cannot create a file beside", path, errno);
    }
    const bool written =
        ::fchmod(fd.Get(), ModeFor(path)) == 0 && WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
    const int write_error = errno;
    fd.Reset();
    if (!written) {
        ::unlink(temporary.c_str());
        return Fail(error, "cannot write", temporary, write_error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        return Fail(error, "cannot replace", path, rename_error);
    }
    // Make the rename itself durable.
    UniqueFd folder_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd) {
        ::fsync(folder_fd.Get());
    }
    return true;
}

} // namespace engine
