#pragma once

#include <string>

namespace engine {

// Reads a whole text file.
class TextFile {
public:
    enum class Status { Read, Missing, Failed };

    // Missing when the file or a folder on its path does not exist; Failed for any other
    // failure, with the system's error number in `error`.
    static Status Read(const std::string& path, std::string* text, int* error);
};

} // namespace engine
