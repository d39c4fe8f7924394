#include "TextFile.h"

#include "UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

TextFile::Status TextFile::Read(const std::string& path, std::string* text, int* error) {
    text->clear();
    *error = 0;
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the start.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        *error = errno;
        return (*error == ENOENT || *error == ENOTDIR) ? Status::Missing : Status::Failed;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        *error = errno;
        return Status::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return Status::Failed;
    }
    if (info.st_size > MaxSize) {
        *error = EFBIG;
        return Status::Failed;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = errno;
            text->clear();
            return Status::Failed;
        }
        if (got == 0) {
            return Status::Read;
        }
        text->append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (text->size() > static_cast<std::size_t>(MaxSize)) {
            *error = EFBIG;
            text->clear();
            return Status::Failed;
        }
    }
}

} // namespace base
