#pragma once

// The seam between the engine's core and the kinds of database it reaches. The core
// keeps the handles, the session's passwords and the error stack; a driver turns an
// alias into an open database, a table name into an open table, and counts.
//
// Like the engine's contract, a driver reports every outcome as a result code: Ok, or a
// failure that it has also put on the error stack (ErrorStack::Raise, then Add for more
// detail), so the caller can tell the user what happened. A driver throws nothing of its
// own; the core runs every call under its guard, which turns running out of memory into
// OutOfMemory. What a driver opens it owns, and closing is destroying: the core destroys
// a database's tables before the database, and every database before its driver.

#include "Engine.h"
#include "work/CallerWaits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace engine {

class ErrorStack;
class Notices;
class PasswordList;

// What the core lends its drivers. All of it outlives every driver, and all of it
// belongs to the callers' thread.
struct DriverContext {
    ErrorStack& errors;            // where failures go, replacing those of the one before
    const PasswordList& passwords; // the session's passwords, for tables protected by one
    std::string_view client_name;  // the program's name, as EngineOptions gives it
    CallerWaits waits;             // how long counts and opens may still wait for their databases
    std::shared_ptr<Notices> notices = nullptr; // what fails nothing but is worth telling; none where null
};

// A database to open: an alias from the configuration and the login the caller gave.
struct DatabaseRequest {
    // For a folder opened without an alias, an alias with no name whose PATH is the folder.
    const AliasDescription& alias;
    // The folder that relative paths in the alias belong to: that of the configuration
    // file. Empty when a relative path is to be taken as it is.
    std::string_view base_folder;
    std::string_view user_name;
    std::string_view password; // never to be shown, logged or kept beyond the login
};

// A table to open in an open database.
struct TableRequest {
    std::string_view name; // as the caller wrote it; each driver decides what it may be
    OpenMode open_mode;    // already ReadOnly when the database was opened read-only
};

// An open table.
class DriverCursor {
public:
    virtual ~DriverCursor() = default;

    // The counts as Engine::GetExactRecordCount and Engine::GetRecordCount describe
    // them. A driver that loses its connection reconnects or fails with its own code.
    // A count is a signed 32-bit number; a table that holds more fails with CountTooLarge
    // rather than showing a wrapped or clamped number.
    virtual Result GetExactRecordCount(std::int32_t* count) = 0;
    virtual Result GetRecordCount(std::int32_t* count) = 0;
};

// An open database.
class DriverDatabase {
public:
    virtual ~DriverDatabase() = default;

    // Opens a table. On failure `cursor` stays null.
    virtual Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) = 0;
};

// One kind of database, chosen by the TYPE of an alias.
class Driver {
public:
    virtual ~Driver() = default;

    // Opens a database. On failure `database` stays null.
    virtual Result OpenDatabase(const DatabaseRequest& request,
                                std::unique_ptr<DriverDatabase>* database) = 0;
};

// Makes the driver of one engine; called once, when an alias of its TYPE is first opened.
using DriverFactory = std::function<std::unique_ptr<Driver>(const DriverContext& context)>;

} // namespace engine
