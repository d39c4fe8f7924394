#pragma once

#include <string>

namespace engine {

// The password file that libpq reads for a login without a password, and whether libpq
// would use it. libpq ignores a file that is not a plain file or that its group or others
// may read, and says so itself on standard error, on every connect, without the
// program's name and with the file's path; the driver looks first, says it once in its
// own words (Notices), and has libpq read no file then, so that libpq says nothing.
struct PgPasswordFile {
    enum class Use { Read, Absent, Ignored };

    // PGPASSFILE, else .pgpass in the home folder that the password database gives the
    // process's user, as libpq finds it; empty when there is none.
    std::string path;
    Use use = Use::Absent;
    // Why it is ignored, without its path.
    std::string why;
    // What tells this file's content from what it held before (its device, inode, size
    // and modification time), empty when there is none: a login that the server refused
    // with the password libpq read from it is not the same login once the file changed.
    std::string version;

    // The file libpq would read now, looked at.
    static PgPasswordFile OfProcess();
    // The file at `path`, looked at.
    static PgPasswordFile At(std::string path);

    // A password file for libpq that is none: a path that cannot name a file (below
    // /dev/null, which is no folder), so that libpq reads nothing and says nothing.
    static constexpr const char* None = "/dev/null/none";
};

} // namespace engine
