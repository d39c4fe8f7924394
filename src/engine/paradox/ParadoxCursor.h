#pragma once

#include "Driver.h"
#include "paradox/TableFile.h"

#include <cstdint>
#include <string>

namespace engine {

class ParadoxDatabase;

// An open Paradox table: the table file and the name it was found under. Counting reads
// only the header, anew on every call.
class ParadoxCursor final : public DriverCursor {
public:
    ParadoxCursor(const DriverContext& context, ParadoxDatabase* database, std::string table_name,
                  std::string file_name, TableFile file);

    ParadoxCursor(const ParadoxCursor&) = delete;
    ParadoxCursor& operator=(const ParadoxCursor&) = delete;

    Result GetExactRecordCount(std::int32_t* count) override { return Count(true, count); }
    Result GetRecordCount(std::int32_t* count) override { return Count(false, count); }

private:
    // `exact` adds the check against the file's size and the re-reads of a header that
    // fails a check.
    Result Count(bool exact, std::int32_t* count);
    // Follows the table's name to the file that now holds it. Ok when `file_` is that
    // file, after opening a replacement if another program put one in its place, and
    // the caller may still read it.
    Result Follow(std::uint64_t* file_size, bool* reopened);
    Result ReadCount(bool exact, std::uint64_t file_size, std::int32_t* count);

    DriverContext context_;
    ParadoxDatabase* database_;
    std::string table_name_; // as the caller gave it
    std::string file_name_;  // as it was found in the folder
    TableFile file_;
};

} // namespace engine
