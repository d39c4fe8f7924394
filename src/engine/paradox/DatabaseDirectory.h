#pragma once

#include "Engine.h"
#include "UniqueFd.h"

#include <string>
#include <string_view>

namespace engine {

class ErrorStack;

// The folder that holds a database's tables. It is held open, so that tables are
// looked up relative to the folder itself and a name can never reach outside it.
class DatabaseDirectory {
public:
    // Ok; DirectoryNotFound (also when the path is not a folder); DirectoryUnreadable.
    Result Open(const std::string& path, ErrorStack& errors);

    int Fd() const { return fd_.Get(); }

    // The path of a file in the folder, for messages.
    std::string PathOf(std::string_view file_name) const;

    // Whether a table name is a plain file name: not empty, no path separator, no "..".
    static bool IsPlainName(std::string_view name);

    // The name of the file that holds table `name`: the name itself when such a file
    // exists, else the one entry of the folder that matches it without regard to case
    // (tables copied from Windows often have names in capitals). Ok; TableNotFound;
    // AmbiguousTable; TableUnreadable.
    Result FindTable(std::string_view name, std::string* file_name, ErrorStack& errors) const;

private:
    UniqueFd fd_;
    std::string path_;
};

} // namespace engine
