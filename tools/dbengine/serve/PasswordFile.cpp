#include "PasswordFile.h"

#include "CredentialFolder.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbengine {

bool PasswordFile::Read(const std::string& path, PasswordReader* passwords, std::string* error) {
    // Opened without blocking, so that a FIFO in its place cannot stall the start; the
    // checks then look at what was opened, not at a name that may have changed since.
    base::UniqueFd fd;
    int code = 0;
    const CredentialFolder::Open credential = CredentialFolder::OpenFile(path, &fd, &code);
    if (credential == CredentialFolder::Open::NotACredential) {
        fd = base::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        code = errno;
    }
    if (!fd) {
        *error = "cannot open the password file " + path + ": " + base::SystemError::Text(code);
        return false;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) {
        *error = "cannot read the password file " + path + ": " + base::SystemError::Text(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = "the password file " + path + " is not a regular file";
        return false;
    }
    if (credential == CredentialFolder::Open::NotACredential &&
        (status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)) {
        *error = "the password file " + path +
                 " is refused: it must belong to you and be readable by you alone (chmod 600)";
        return false;
    }
    if (std::string why; !passwords->Read(fd.Get(), &why)) {
        *error = "the password file " + path + ": " + why;
        return false;
    }
    return true;
}

} // namespace dbengine
