#pragma once

#include "base/TextFile.h"

#include <cstddef>
#include <string>

namespace dbengine {

// Reads a small file that the configuration names, by the engine's rules for its own
// configuration: only a regular file, and only up to a bound, so that a FIFO, a device
// or a huge file in its place can neither stall the start nor fill the memory.
class BoundedFile {
public:
    static constexpr std::size_t MaxSize = base::TextFile::MaxSize;

    // False, with a one-line message naming the file, when it cannot be read, is not a
    // regular file or holds more than MaxSize bytes.
    static bool Read(const std::string& path, std::string* text, std::string* error);
};

} // namespace dbengine
