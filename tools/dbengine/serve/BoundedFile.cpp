#include "BoundedFile.h"

#include "engine/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbengine {

bool BoundedFile::Read(const std::string& path, std::size_t limit, std::string* text, std::string* error) {
    const std::string too_big =
        path + " is not a regular file of at most " +
        (limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        *error = "cannot read " + path + ": " + engine::SystemError::Text(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    bool ok = S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit;
    if (!ok) {
        *error = too_big;
    }
    text->clear();
    char chunk[4096];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = "cannot read " + path + ": " + engine::SystemError::Text(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (text->size() + static_cast<std::size_t>(got) > limit) {
            *error = too_big;
            ok = false;
        } else {
            text->append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace dbengine
