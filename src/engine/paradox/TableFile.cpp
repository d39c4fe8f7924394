#include "TableFile.h"

#include "ErrorStack.h"
#include "PasswordList.h"
#include "paradox/DatabaseDirectory.h"
#include "paradox/PasswordEncodings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// The errors with which a system refuses write access to a file that may still be read.
bool RefusesWriting(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

} // namespace

Result TableFile::Open(const DatabaseDirectory& directory, const std::string& file_name, mode_t type,
                       OpenMode mode, const PasswordList* passwords, ErrorStack& errors) {
    const std::string path = directory.PathOf(file_name);
    // Refused before it is opened: opening a device may act on it, and a FIFO waits.
    if (type != 0 && type != S_IFREG) {
        errors.Raise(code::TableUnreadable, 0, path);
        return errors.Add(code::TableUnreadable, type == S_IFDIR ? EISDIR : 0,
                          type == S_IFDIR ? "the name is a folder, not a file" : "not a regular file");
    }
    // A read-write request keeps its meaning, a table that may not be written answers
    // NoWriteAccess, but the file is only ever opened for reading, so that nothing
    // holds it open for writing: watchers see no write, and shares lock out no writer.
    if (mode == OpenMode::ReadWrite &&
        ::faccessat(directory.Fd(), file_name.c_str(), W_OK, AT_EACCESS) != 0) {
        if (const int error = errno; RefusesWriting(error)) {
            return errors.Raise(code::NoWriteAccess, error, path);
        }
    }
    // O_NONBLOCK keeps a FIFO put in the table's place since the look-up from hanging.
    base::UniqueFd fd(
        ::openat(directory.Fd(), file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        const int error = errno;
        if (error == ENOENT) {
            return errors.Raise(code::TableNotFound, error, path);
        }
        return errors.RaiseSystem(code::TableUnreadable, error, path);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return errors.RaiseSystem(code::TableUnreadable, errno, path);
    }
    if (!S_ISREG(info.st_mode)) {
        errors.Raise(code::TableUnreadable, 0, path);
        return errors.Add(code::TableUnreadable, 0, "not a regular file");
    }
    fd_ = std::move(fd);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    reader_.Choose(fd_.Get());

    std::array<std::uint8_t, ParadoxHeader::ReadSize> bytes{};
    std::size_t size = 0;
    int error = 0;
    if (!ReadHeader(bytes, &size, &error)) {
        fd_.Reset();
        return errors.RaiseSystem(code::TableUnreadable, error, path);
    }
    // The header is checked on its own fields here, not against the file's size, which a
    // share's client may give from before the table grew: the exact count checks that,
    // with the size asked of the server.
    const ParadoxHeader::Check check = header_.Decode(std::span(bytes.data(), size));
    if (!check) {
        fd_.Reset();
        errors.Raise(check.code, 0, path);
        return errors.Add(check.code, 0, check.reason);
    }
    if (passwords != nullptr && !Unlocks(*passwords)) {
        fd_.Reset();
        return errors.Raise(code::PasswordRequired, 0, path);
    }
    return code::Ok;
}

bool TableFile::Unlocks(const PasswordList& passwords) const {
    return !header_.IsProtected() || passwords.Any([&](std::span<const unsigned char> password) {
        return PasswordEncodings::Opens(password, header_.CodePage(), header_.PasswordChecksum());
    });
}

bool TableFile::ReadHeader(std::array<std::uint8_t, ParadoxHeader::ReadSize>& bytes, std::size_t* size,
                           int* error) {
    return reader_.Read(fd_.Get(), bytes, size, error);
}

} // namespace engine
