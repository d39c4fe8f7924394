#pragma once

// The embedded database engine's contract. Everything above the engine talks to it
// through this interface only, so that tests can put a scripted engine in its place.
//
// Every operation returns a 16-bit result code, 0 on success, and never throws.
// Handles come back through out-parameters; on failure an out-parameter is left
// null. Closing a null handle is harmless. Each failure also leaves entries on the
// engine's error stack (see GetErrorEntry), replacing those of the previous failure.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using Result = std::uint16_t;

// Result codes. The numbering groups codes by category in the high byte.
namespace code {
inline constexpr Result Ok = 0x0000;

inline constexpr Result OutOfMemory = 0x2501;      // memory ran out
inline constexpr Result EngineNotFound = 0x2108;   // the engine (or its configuration path) was not found
inline constexpr Result EngineLoadFailed = 0x2109; // the engine could not be started for another reason
inline constexpr Result NoInitEntry = 0x2A06;      // the engine has no start entry
inline constexpr Result AlreadyStarted = 0x2A07;   // Start was called again; counts as success
inline constexpr Result NotStarted = 0x2A08;       // an operation was asked for before Start
inline constexpr Result VersionMismatch = 0x2A09; // the caller asked for an interface version we do not offer
inline constexpr Result ConfigUnreadable = 0x2A0A; // the configuration file exists but cannot be read
inline constexpr Result NoWriteAccess = 0x2A0B;    // the table cannot be opened for writing; retry read-only
inline constexpr Result ConfigSyntax = 0x2A0C;     // the configuration file cannot be parsed

inline constexpr Result InvalidHandle = 0x2604;    // a handle that is null, closed or unknown
inline constexpr Result InvalidParameter = 0x2602; // an argument out of range or malformed

inline constexpr Result UnknownAlias = 0x2B1F;        // no alias of that name is configured
inline constexpr Result DirectoryNotFound = 0x2B1E;   // the database's directory does not exist
inline constexpr Result DirectoryUnreadable = 0x2B20; // the database's directory cannot be read
inline constexpr Result UnknownDriver = 0x2B21;       // the table driver is not supported
inline constexpr Result InvalidTableName = 0x2B22;    // a table name with a path separator or ".."
inline constexpr Result NoAliasPath = 0x2B23;         // the alias has no PATH parameter

inline constexpr Result TableNotFound = 0x2712;   // no such table file in the database's directory
inline constexpr Result TableUnreadable = 0x2713; // the table file cannot be opened or read
inline constexpr Result CorruptHeader = 0x2101;   // the file is not a usable Paradox data table
inline constexpr Result NotATable = 0x2102;       // the file is a Paradox index file, not a data table
inline constexpr Result UnknownVersion = 0x2103;  // the table's format level is not one we read
inline constexpr Result TableGone = 0x2714; // the table file was deleted or replaced by something unusable
inline constexpr Result AmbiguousTable = 0x2715; // several files match the table name when case is ignored

inline constexpr Result PasswordRequired = 0x2902; // the table is protected and no session password opens it
inline constexpr Result PasswordTooLong = 0x2903;  // a password of 256 bytes or more

inline constexpr Result ServerConnectFailed = 0x2C01; // the database server refused the login or cannot be reached
inline constexpr Result ServerLost = 0x2C02;     // the connection to the server broke; it is being made again
inline constexpr Result ServerRejected = 0x2C03; // the server refused a statement (its message follows)
inline constexpr Result ServerTimeout = 0x2C04;  // the server took longer than the alias's COUNT TIMEOUT
inline constexpr Result CountSkipped = 0x2C05;   // the table is above the EXACT COUNT LIMIT; no exact count
inline constexpr Result NoStatistics = 0x2C06;   // the server's statistics have not counted the table
} // namespace code

// Opaque handles. Null (0) is never a valid handle.
enum class SessionHandle : std::uint32_t { Null = 0 };
enum class DatabaseHandle : std::uint32_t { Null = 0 };
enum class CursorHandle : std::uint32_t { Null = 0 };

enum class OpenMode : std::uint8_t { ReadWrite = 0, ReadOnly = 1 };
enum class ShareMode : std::uint8_t { Shared = 0, Exclusive = 1 };

// The start-up record. The language is not used; "0009" is the default. The client's
// name is what a database server is told the connection belongs to ("VornChart"), so
// that its administrators can tell who is connected; empty tells it nothing.
struct Environment {
    std::string language = "0009";
    std::string client_name;
};

inline constexpr std::uint16_t InterfaceVersion = 500;

// An alias as configured: its name as written in the configuration, and its
// parameters in the order they appear ("PATH", "TYPE", "DEFAULT DRIVER", "USER NAME", ...).
struct AliasDescription {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;

    // The value of a parameter, looked up without regard to case.
    std::optional<std::string> Param(std::string_view key) const;
};

struct OpenTableArgs {
    DatabaseHandle database = DatabaseHandle::Null;
    std::string table_name;
    std::string driver = "PARADOX";
    std::string index_name;
    std::string index_tag;
    std::uint16_t index_number = 0;
    OpenMode open_mode = OpenMode::ReadWrite;
    ShareMode share_mode = ShareMode::Shared;
    std::uint16_t translation_mode = 2;
    bool one_way = false;
};

// One entry of the error stack left by the last failure.
struct ErrorEntry {
    Result code = code::Ok;
    int native_code = 0; // errno or another code of the system below, 0 when none
    std::string context; // what was being worked on, for instance a path; at most 128 bytes
};

class Engine {
public:
    virtual ~Engine() = default;

    // Starts the engine and reads the alias configuration once. Ok; AlreadyStarted when
    // already started (counts as success; each start needs its own Exit); VersionMismatch;
    // ConfigUnreadable or ConfigSyntax when the alias configuration exists but cannot be
    // read or parsed (entry 1 of the error stack names the file, entry 2 the line).
    virtual Result Start(std::uint16_t version, const Environment& environment) = 0;

    // Ends one start. The last one closes every cursor and database and wipes all
    // passwords. Ok; NotStarted.
    virtual Result Exit() = 0;

    // Ok; NotStarted.
    virtual Result GetCurrentSession(SessionHandle* session) = 0;

    // Ok when the alias exists (name compared without regard to case); UnknownAlias; NotStarted.
    virtual Result GetAliasDescription(std::string_view name, AliasDescription* description) = 0;

    // Opens a database. A non-empty name is an alias and `directory` is then not used; an
    // empty name opens a folder of Paradox tables, `directory`. The alias's TYPE chooses
    // the driver that reaches the database: STANDARD (the default when there is no TYPE)
    // is a folder of Paradox tables, its PATH (a relative PATH is taken from the
    // configuration file's folder). The user name and the password are the login for a
    // database that asks for one; a folder has no login and uses neither. A read-only
    // database opens every table read-only. Ok; UnknownAlias; UnknownDriver (entry 1 names
    // the TYPE); NoAliasPath; DirectoryNotFound; DirectoryUnreadable; InvalidParameter
    // (empty name and directory, exclusive share mode, null out-parameter); NotStarted;
    // and the codes of the alias's driver.
    virtual Result OpenDatabase(std::string_view name, std::string_view directory, OpenMode open_mode,
                                ShareMode share_mode, std::string_view user_name, std::string_view password,
                                DatabaseHandle* database) = 0;

    // Opens a cursor on a table of an open database. In a folder of Paradox tables the
    // driver is "PARADOX" (or empty) and the table name is a plain file name in the folder,
    // found as written first and then without regard to case; there ReadWrite opens the
    // file for reading and writing although nothing is ever written, ReadOnly for reading,
    // and no lock is taken in any mode, so writers are never blocked. Index, translation
    // and one-way arguments do not change a count and are not checked. Ok; InvalidHandle;
    // UnknownDriver; InvalidTableName; TableNotFound; AmbiguousTable; TableUnreadable;
    // CorruptHeader; NotATable; UnknownVersion; NoWriteAccess (retry with
    // OpenMode::ReadOnly); PasswordRequired; InvalidParameter (exclusive share mode, null
    // out-parameter); NotStarted; and the codes of the database's driver.
    virtual Result OpenTable(const OpenTableArgs& args, CursorHandle* cursor) = 0;

    // Adds a password to the current session. Passwords are kept in memory only, compared
    // byte for byte (case matters), and wiped when removed and at Exit. Ok;
    // InvalidParameter (empty, or holding a zero byte); PasswordTooLong; NotStarted.
    virtual Result AddPassword(std::string_view password) = 0;

    // Removes one password from the current session, or all of them when none is given.
    // Ok; NotStarted.
    virtual Result RemovePassword(std::optional<std::string_view> password) = 0;

    // Both counts read the table's header anew on every call and read no record; nothing
    // is kept between calls. Each first looks at the table's name in the directory: when
    // another program has replaced the file since the open, the new file is opened
    // (read-only), checked like an open, and counted; when the name is gone or cannot be
    // read, the count fails. In the steady state a count is two system calls (a stat of
    // the name and one read of the header) whatever the size of the table.
    //
    // The exact count also checks the header against the file's size (the blocks it names
    // must be in the file). A header that fails a check may be one that a writer was
    // rewriting at that moment, so the exact count reads it again, up to a few times,
    // until it passes or two reads in a row agree. Ok; InvalidHandle; TableGone;
    // TableUnreadable; CorruptHeader; NotATable; UnknownVersion; PasswordRequired (the
    // replacement is protected by a password the session lacks); InvalidParameter (null
    // count); NotStarted.
    virtual Result GetExactRecordCount(CursorHandle cursor, std::int32_t* count) = 0;

    // The number of records as the table's header states it, from one read of the
    // header, checked on its own fields only: a header that names blocks beyond the end
    // of the file still gives its count. Codes as for GetExactRecordCount.
    virtual Result GetRecordCount(CursorHandle cursor, std::int32_t* count) = 0;

    // Closes a cursor and sets it to null. A null cursor is harmless. Ok; InvalidHandle.
    virtual Result CloseCursor(CursorHandle* cursor) = 0;

    // Closes a database and the cursors still open on it, and sets it to null.
    // A null database is harmless. Ok; InvalidHandle.
    virtual Result CloseDatabase(DatabaseHandle* database) = 0;

    // The text for a code, at most 128 bytes; empty for a code without text. Always Ok.
    virtual Result GetErrorText(Result code, std::string* text) = 0;

    // Entry `number` (from 1) of the error stack left by the last failure. Returns the
    // entry's code, or Ok (0) when there is no such entry.
    virtual Result GetErrorEntry(int number, ErrorEntry* entry) = 0;
};

// The text for a code, or an empty view for a code that has none. Pure.
std::string_view ErrorText(Result code);

// The engine this program is built with, not yet started: its drivers reach folders of
// Paradox tables and whatever else an alias's TYPE names.
std::unique_ptr<Engine> CreateEngine();

} // namespace engine
