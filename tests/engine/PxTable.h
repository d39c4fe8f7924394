#pragma once

#include <string>

// Writes real Paradox tables through pxlib, an independent Paradox implementation, the
// way another program fills the tables that the engine counts. Each record is an Id
// (long) and a Name (alpha, 20 bytes): 24 bytes, 85 to a 2 KiB block.
class PxTable {
public:
    struct Options {
        std::string password; // empty: not protected
        int level = 70;       // 70 writes level 7.x; pxlib writes level 5.x for 50
    };

    // Creates the table with `records` records. Returns false when pxlib fails.
    static bool Create(const std::string& path, int records, const Options& options);
    static bool Create(const std::string& path, int records) { return Create(path, records, Options{}); }

    // Opens the table as a writer does and appends `records` records.
    static bool Append(const std::string& path, int records);
};
