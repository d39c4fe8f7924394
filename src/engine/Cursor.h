#pragma once

#include "Engine.h"
#include "TableFile.h"

#include <cstdint>
#include <string>

namespace engine {

class Database;
class ErrorStack;
class PasswordList;

// An open table of a database: the table file and the name it was found under.
class Cursor {
public:
    Cursor(CursorHandle handle, Database* database, std::string table_name, std::string file_name,
           TableFile file);

    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    CursorHandle Handle() const { return handle_; }

    // The current number of records (see Engine::GetExactRecordCount and
    // Engine::GetRecordCount). `exact` adds the check against the file's size and the
    // re-reads of a header that fails a check.
    Result Count(bool exact, const PasswordList& passwords, ErrorStack& errors, std::int32_t* count);

private:
    // Follows the table's name to the file that now holds it. Ok when `file_` is that
    // file, after opening a replacement if another program put one in its place.
    Result Follow(const PasswordList& passwords, ErrorStack& errors, std::uint64_t* file_size,
                  bool* reopened);
    Result ReadCount(bool exact, std::uint64_t file_size, ErrorStack& errors, std::int32_t* count);

    CursorHandle handle_;
    Database* database_;
    std::string table_name_; // as the caller gave it
    std::string file_name_;  // as it was found in the folder
    TableFile file_;
};

} // namespace engine
