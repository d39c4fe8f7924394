#pragma once

#include "Engine.h"
#include "ErrorStack.h"
#include "paradox/TableFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class DatabaseDirectory;
class PasswordList;

// One open Paradox table as a count looks at it: its folder, the name it was found
// under, and its file. A look follows the table's name in the directory: when another
// program has replaced the file since the open, the new file is opened (read-only),
// checked like an open, and counted; when the name is gone, or the caller may no longer
// read it, the look fails, and it succeeds again once the table is back (also in a
// folder that was removed and made anew). In the steady state a look is three system
// calls (a stat of the name, a check that it may be read, and one read of the header)
// whatever the size of the table. The header is read around a share client's cache (see
// HeaderReader).
//
// The exact look also checks the header against the file's size (the blocks it names
// must be in the file). A header that fails a check may be one that a writer was
// rewriting at that moment, or the size one that a share's client cached from before the
// table grew, so the exact look asks the server for the size and reads the header again,
// up to a few times, until it passes or two reads in a row agree; a table whose file still
// ends before its blocks fails with TableIncomplete. The plain look is the number of
// records as the header states it, from one read, checked on its own fields only. An
// exact look that fails also keeps what the plain look would have given from the same
// reads (PlainOfLook), so that the table is not read again straight after.
//
// A look runs where the caller says: on its own thread for a table on a local disk, else
// on the database's worker, with no `passwords`: a replacement that is protected by a
// password is then counted all the same and set aside, and the caller checks it
// (CheckReplacement) before the count stands. Only one thread looks at a table at a time.
class ParadoxTable {
public:
    ParadoxTable(std::shared_ptr<DatabaseDirectory> directory, std::string table_name, std::string file_name,
                 TableFile file);

    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // A count, into `*count`. Ok; TableGone; TableUnreadable; CorruptHeader; NotATable;
    // UnknownVersion; TableIncomplete (exact only); PasswordRequired.
    Result Look(bool exact, const PasswordList* passwords, ErrorStack& errors, std::int32_t* count);

    // After an exact look that failed: the plain count of the same reads, or its failure.
    Result PlainOfLook(ErrorStack& errors, std::int32_t* count) const;

    // Whether the last look counted a replacement whose password is still to be checked.
    bool Unchecked() const { return replacement_.IsOpen(); }
    // Checks that replacement: Ok when one of `passwords` opens it, and it is the table's
    // file from now on; PasswordRequired otherwise, for the count and the plain count of
    // its look. `*let_go` is the file that the table no longer holds: the one replaced,
    // or the refused replacement.
    Result CheckReplacement(const PasswordList& passwords, Result looked, ErrorStack& errors,
                            TableFile* let_go);

    // Whether a look asks nothing of another machine: the folder and the file are on a
    // local disk.
    bool Local() const;

private:
    // Follows the table's name to the file that now holds it. Ok with `*file` that file,
    // after opening a replacement if another program put one in its place, and the
    // caller may still read it.
    Result Follow(const PasswordList* passwords, ErrorStack& errors, TableFile** file,
                  std::uint64_t* file_size, bool* reopened);
    Result ReadCount(TableFile& file, bool exact, std::uint64_t file_size, ErrorStack& errors,
                     std::int32_t* count);
    // Keeps a failed exact look's plain answer.
    void KeepPlain(Result code, std::int32_t count, const ErrorStack& errors);

    std::shared_ptr<DatabaseDirectory> directory_;
    std::string table_name_; // as the caller gave it
    std::string file_name_;  // as it was found in the folder
    TableFile file_;
    // A replacement that the last look opened and counted, whose password the caller is
    // still to check.
    TableFile replacement_;
    // The plain answer of the last exact look that failed.
    Result plain_code_ = code::Ok;
    std::int32_t plain_count_ = -1;
    ErrorStack plain_errors_;
};

} // namespace engine
