#pragma once

#include <string>

namespace base {

// Reads a whole text file.
class TextFile {
public:
    enum class Status { Read, Missing, Failed };

    // The largest file read. An alias file is a few hundred bytes; a larger one is no
    // configuration, and reading it whole would cost the start its memory and time.
    static constexpr long long MaxSize = 1024 * 1024;

    // Missing when the file or a folder on its path does not exist; Failed for any other
    // failure, with the system's error number in `error`: EFBIG, before any of it is
    // read, for a file larger than MaxSize.
    static Status Read(const std::string& path, std::string* text, int* error);
};

} // namespace base
