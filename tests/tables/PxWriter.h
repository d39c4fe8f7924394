#pragma once

#include <string>

namespace tables::test {

// Writes Paradox tables through pxlib, an independent Paradox implementation, as the
// other programs do that fill the monitored tables. Each record is one long integer.
class PxWriter {
public:
    // Creates a table with `records` records, protected when `password` is not empty.
    // False when pxlib fails.
    static bool Create(const std::string& path, int records, const std::string& password = "");

    // Appends `records` records to an existing table. False when pxlib fails.
    static bool Append(const std::string& path, int records);
};

} // namespace tables::test
