#pragma once

#include <cstddef>
#include <string>

namespace dbengine {

// Reads a small file that the configuration names: only a regular file, and only up to
// a bound, so that a FIFO, a device or a huge file in its place can neither stall the
// start nor fill the memory.
class BoundedFile {
public:
    // False, with a one-line message naming the file, when it cannot be read, is not a
    // regular file or holds more than `limit` bytes.
    static bool Read(const std::string& path, std::size_t limit, std::string* text, std::string* error);
};

} // namespace dbengine
