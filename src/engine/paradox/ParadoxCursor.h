#pragma once

#include "Driver.h"
#include "paradox/TableFile.h"

#include <cstdint>
#include <string>

namespace engine {

class ParadoxDatabase;

// An open Paradox table: the table file and the name it was found under.
//
// Both counts read the table's header anew on every call and read no record. Each first
// looks at the table's name in the directory: when another program has replaced the
// file since the open, the new file is opened (read-only), checked like an open, and
// counted; when the name is gone, or the caller may no longer read it, the count fails,
// and it succeeds again once the table is back (also in a folder that was removed and
// made anew). In the steady state a count is three system calls (a stat of the name, a
// check that it may be read, and one read of the header) whatever the size of the table.
//
// The header is read around a share client's cache (see HeaderReader), so the count is
// the one the file's server holds at that moment.
//
// The exact count also checks the header against the file's size (the blocks it names
// must be in the file). A header that fails a check may be one that a writer was
// rewriting at that moment, or the size one that a share's client cached from before
// the table grew, so the exact count asks the server for the size and reads the header
// again, up to a few times, until it passes or two reads in a row agree; a table whose
// file still ends before its blocks fails the exact count with TableIncomplete. The plain
// count is the number of records as the header states it, from one read, checked on its
// own fields only: a header that names blocks beyond the end of the file still gives
// its count. Both fail with TableGone; TableUnreadable; CorruptHeader; NotATable;
// UnknownVersion; PasswordRequired (the replacement is protected by a password the
// session lacks).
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
