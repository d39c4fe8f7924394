#include "CredentialFolder.h"

#include "base/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbengine {

namespace {

// systemd refuses a credential larger than this, so a larger file is none of its.
constexpr std::size_t MaxCredentialSize = 1024 * 1024;

std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

// The credential folder that the environment names, when it names an absolute one other
// than the root; empty otherwise.
std::string_view Folder() {
    const char* named = std::getenv("CREDENTIALS_DIRECTORY");
    if (named == nullptr || named[0] != '/') {
        return {};
    }
    const std::string_view folder = WithoutTrailingSlashes(named);
    return folder == "/" ? std::string_view() : folder;
}

// The name of the file that `path` names directly in `folder`; empty when it names none.
std::string NameIn(std::string_view folder, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (folder.empty() || slash == std::string::npos) {
        return {};
    }
    const std::string name = path.substr(slash + 1);
    if (WithoutTrailingSlashes(std::string_view(path).substr(0, slash)) != folder || name.empty() ||
        name == "." || name == "..") {
        return {};
    }
    return name;
}

// Reads the whole of a credential, at most MaxCredentialSize bytes.
bool ReadAll(int fd, std::string* bytes, int* error) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = errno;
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (bytes->size() + static_cast<std::size_t>(got) > MaxCredentialSize) {
            *error = EFBIG;
            return false;
        }
        bytes->append(buffer, static_cast<std::size_t>(got));
    }
}

// A file in this process's memory, mode 0600, holding `bytes`; invalid, with the system's
// error number in `error`, when it cannot be made.
base::UniqueFd InMemory(std::string_view bytes, int* error) {
    base::UniqueFd memory(::memfd_create("pgpass", MFD_CLOEXEC));
    if (!memory || ::fchmod(memory.Get(), S_IRUSR | S_IWUSR) != 0) {
        *error = errno;
        return {};
    }
    while (!bytes.empty()) {
        const ssize_t put = ::write(memory.Get(), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            *error = put < 0 ? errno : EIO;
            return {};
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return memory;
}

} // namespace

CredentialFolder::Open CredentialFolder::OpenFile(const std::string& path, base::UniqueFd* fd, int* error) {
    const std::string_view folder = Folder();
    const std::string name = NameIn(folder, path);
    if (name.empty()) {
        return Open::NotACredential;
    }
    const base::UniqueFd directory(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) {
        *error = errno;
        return Open::Failed;
    }
    struct stat status {};
    if (::fstat(directory.Get(), &status) != 0) {
        *error = errno;
        return Open::Failed;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (status.st_uid != 0 && status.st_uid != ::geteuid())) {
        return Open::NotACredential;
    }
    // Without blocking, so that a FIFO cannot stall the start, and never through a link.
    base::UniqueFd file(
        ::openat(directory.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!file) {
        *error = errno;
        return Open::Failed;
    }
    *fd = std::move(file);
    return Open::Opened;
}

bool CredentialFolder::ShareWithLibpq(base::UniqueFd* copy, std::string* problem) {
    const char* named = std::getenv("PGPASSFILE");
    if (named == nullptr) {
        return true;
    }
    const std::string path = named;
    base::UniqueFd fd;
    int error = 0;
    const Open opened = OpenFile(path, &fd, &error);
    if (opened == Open::NotACredential || (opened == Open::Failed && error == ENOENT)) {
        return true;
    }
    struct stat status {};
    if (opened == Open::Failed || ::fstat(fd.Get(), &status) != 0) {
        *problem = "cannot open the password file " + path + ": " +
                   base::SystemError::Text(opened == Open::Failed ? error : errno);
        return false;
    }
    // What is no regular file libpq refuses with its own words; a file of the user's own
    // that nobody else may read it takes as it is.
    if (!S_ISREG(status.st_mode) ||
        (status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)) {
        return true;
    }
    std::string bytes;
    // Room for the whole file at once, so that no buffer given up on the way holds a part.
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), MaxCredentialSize) + 1);
    const bool read = ReadAll(fd.Get(), &bytes, &error);
    base::UniqueFd memory = read ? InMemory(bytes, &error) : base::UniqueFd();
    // The secret stays only in the copy.
    ::explicit_bzero(bytes.data(), bytes.size());
    if (!memory) {
        *problem = std::string(read ? "cannot hand the password file " + path + " to libpq: "
                                    : "cannot read the password file " + path + ": ") +
                   base::SystemError::Text(error);
        return false;
    }
    const std::string shared = "/proc/self/fd/" + std::to_string(memory.Get());
    if (::setenv("PGPASSFILE", shared.c_str(), 1) != 0) {
        *problem = "cannot hand the password file " + path + " to libpq: " + base::SystemError::Text(errno);
        return false;
    }
    *copy = std::move(memory);
    return true;
}

} // namespace dbengine
