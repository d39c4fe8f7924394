#pragma once

#include "Engine.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace engine {

class ErrorStack;

// The file of a file database (a SQLite data source, say), followed as a Paradox table's
// file is. Another program may replace it (write a new one and rename it over the old)
// or delete it, while the driver's connection goes on reading the file it opened, which
// no longer has a name: every count looks at the name first, so that a replaced file is
// counted on a connection made anew, and a deleted one fails the count, until a file is
// back, rather than showing what the old file held.
class OdbcDatabaseFile {
public:
    enum class Look {
        Same,     // the name still leads to the file that was opened
        Replaced, // it leads to another file now
        Gone,     // it leads nowhere, or cannot be looked at
    };

    // Before a connection: takes `path` as the database's file, made absolute against the
    // current folder (as the driver reads it). Ok when it names a file; otherwise
    // ServerConnectFailed saying that it does not exist or why it cannot be looked at,
    // and nothing is held, so that no driver is ever asked to open, and make, a file that
    // is not there.
    Result Find(std::string_view path, ErrorStack& errors);

    // After a connection, for a database whose file only the driver knew (a data source's
    // own setting): takes `path` when it names a file, else holds nothing.
    void TakeIfFile(std::string_view path);

    // Holds nothing, but keeps the path, which a data source's file keeps too.
    void Forget() { held_ = false; }
    bool Held() const { return held_; }
    // The file's absolute path, the last one taken; empty before any.
    const std::string& Path() const { return path_; }

    // Where the name leads now; for Gone, the system's error in `*error` (0 when the name
    // leads to something that is no file).
    Look Compare(int* error) const;

    // Raises ServerConnectFailed for a file that Compare found Gone.
    Result RaiseGone(int error, ErrorStack& errors) const;

private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool held_ = false;
};

} // namespace engine
