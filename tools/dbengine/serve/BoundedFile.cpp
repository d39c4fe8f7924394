#include "BoundedFile.h"

#include "base/SystemError.h"

#include <cerrno>

namespace dbengine {

static_assert(BoundedFile::MaxSize % (1 << 20) == 0, "the bound is told in whole MiB");

bool BoundedFile::Read(const std::string& path, std::string* text, std::string* error) {
    int code = 0;
    if (base::TextFile::Read(path, text, &code) == base::TextFile::Status::Read) {
        return true;
    }
    // The engine tells a file that is too large or no regular file by these three.
    if (code == EFBIG || code == EISDIR || code == EINVAL) {
        *error = path + " is not a regular file of at most " + std::to_string(MaxSize >> 20) + " MiB";
    } else {
        *error = "cannot read " + path + ": " + base::SystemError::Text(code);
    }
    return false;
}

} // namespace dbengine
