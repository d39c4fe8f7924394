#pragma once

#include "Engine.h"
#include "base/UniqueFd.h"

#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace engine {

class ErrorStack;

// The folder that holds a database's tables. It is held open by a path handle, so that
// tables are looked up relative to the folder itself while its path is renamed or
// replaced, and so that a folder that may be entered but not listed still gives its
// tables by their names. A table name is a plain file name, but a symbolic link in the
// folder is followed, so an administrator may link a table from elsewhere.
class DatabaseDirectory {
public:
    // Ok; DirectoryNotFound (also when the path is not a folder); DirectoryUnreadable (also
    // when the folder may not be entered).
    Result Open(const std::string& path, ErrorStack& errors);

    int Fd() const { return fd_.Get(); }

    // Whether the folder lies on a local disk or in memory (HeaderReader::IsLocal), where
    // a look-up never waits for another machine.
    bool Local() const { return local_; }

    // Opens the folder's path again, after a look-up found nothing: the folder may have
    // been removed and made anew. The folder held so far stays when the path names none.
    void Reopen();

    // The path of a file in the folder, for messages.
    std::string PathOf(std::string_view file_name) const;

    // Whether a table name is a plain file name: not empty, no path separator, no "..".
    static bool IsPlainName(std::string_view name);

    // The name of the file that holds table `name`: the name itself when such a file
    // exists, else the one entry of the folder that matches it without regard to case
    // (tables copied from Windows often have names in capitals), where the folder may be
    // listed. `type` is the kind of
    // file the look-up saw (the S_IFMT bits, after following a symbolic link; 0 when
    // unknown). Ok; TableNotFound; AmbiguousTable; TableUnreadable.
    Result FindTable(std::string_view name, std::string* file_name, mode_t* type, ErrorStack& errors) const;

private:
    // The kind of file a listing entry is, from the listing where it says so.
    mode_t TypeOf(const dirent& entry) const;
    void Held(base::UniqueFd fd);

    base::UniqueFd fd_;
    std::string path_;
    bool local_ = false;
};

} // namespace engine
