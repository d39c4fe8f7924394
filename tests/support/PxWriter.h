#pragma once

#include <string>

namespace tables::test {

// Writes real Paradox tables through pxlib, an independent Paradox implementation, the
// way the other programs do that fill the monitored tables. Each record is an Id (long)
// and a Name (alpha, 20 bytes): 24 bytes, 85 to a 2 KiB block.
class PxWriter {
public:
    struct Options {
        std::string password; // empty: not protected
        int level = 70;       // 70 writes level 7.x; pxlib writes level 5.x for 50
    };

    // Creates a table with `records` records. False when pxlib fails.
    static bool Create(const std::string& path, int records, const Options& options);
    // The same at level 7.x, protected when `password` is not empty.
    static bool Create(const std::string& path, int records, const std::string& password = "") {
        return Create(path, records, Options{password});
    }

    // Opens an existing table as a writer does and appends `records` records. False when
    // pxlib fails.
    static bool Append(const std::string& path, int records);
};

} // namespace tables::test
