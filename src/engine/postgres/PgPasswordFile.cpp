#include "postgres/PgPasswordFile.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

// The home folder of the process's user in the password database, which libpq takes
// rather than HOME; empty when there is none.
std::string HomeFolder() {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

} // namespace

PgPasswordFile PgPasswordFile::OfProcess() {
    const char* named = std::getenv("PGPASSFILE");
    if (named != nullptr && named[0] != '\0') {
        return At(named);
    }
    const std::string home = HomeFolder();
    return At(home.empty() ? std::string() : home + "/.pgpass");
}

PgPasswordFile PgPasswordFile::At(std::string path) {
    PgPasswordFile file;
    file.path = std::move(path);
    struct stat status {};
    // libpq follows a link, and takes a file it cannot look at for none.
    if (file.path.empty() || ::stat(file.path.c_str(), &status) != 0) {
        return file;
    }
    file.version = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                   std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                   std::to_string(status.st_mtim.tv_nsec);
    if (!S_ISREG(status.st_mode)) {
        file.use = Use::Ignored;
        file.why = "it is not a plain file";
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        file.use = Use::Ignored;
        file.why = "its group or others may use it; it must be u=rw (0600) or less";
    } else {
        file.use = Use::Read;
    }
    return file;
}

} // namespace engine
