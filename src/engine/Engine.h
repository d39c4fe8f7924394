#pragma once

// The embedded database engine's contract. Everything above the engine talks to it
// through this interface only, so that tests can put a scripted engine in its place.
//
// Threads: an engine, and every handle it gave out, belongs to one thread at a time. Its
// calls are not synchronised, so two threads must never call one engine at once (they
// would race on its drivers, its open databases and its error stack). A program that
// counts on several threads makes one engine for each, with CreateEngine or
// CreateEngineFor, which may be called from any thread; engines share nothing that
// changes, so each can run on its own thread without locks. An engine may move to another
// thread between calls when the program orders the move (a lock, a join). Drivers run
// what may wait for a database on threads of their own, which a forked child does not
// have: a child uses engines it makes itself, never one its parent made.
//
// Every operation returns a 16-bit result code, 0 on success, and never throws.
// Handles come back through out-parameters; on failure an out-parameter is left
// null. Closing a null handle is harmless. Each failure also leaves entries on the
// engine's error stack (see GetErrorEntry), replacing those of the previous failure.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using Result = std::uint16_t;

// Every result code once: its name, its value and its text of at most 128 bytes. The
// high byte of a value is the code's category. AlreadyStarted counts as success, and
// NoWriteAccess asks the caller to open the table again read-only.
#define ENGINE_RESULT_CODES(X)                                                                               \
    X(OutOfMemory, 0x2501, "Not enough memory to complete the operation.")                                   \
    X(EngineNotFound, 0x2108, "The database engine could not be found.")                                     \
    X(EngineLoadFailed, 0x2109, "The database engine could not be started.")                                 \
    X(NoInitEntry, 0x2A06, "The database engine has no start entry.")                                        \
    X(AlreadyStarted, 0x2A07, "The database engine is already started.")                                     \
    X(NotStarted, 0x2A08, "The database engine is not started.")                                             \
    X(VersionMismatch, 0x2A09, "The database engine does not offer the requested interface version.")        \
    X(ConfigUnreadable, 0x2A0A, "The alias configuration file cannot be read.")                              \
    X(NoWriteAccess, 0x2A0B, "The table cannot be opened for writing.")                                      \
    X(ConfigSyntax, 0x2A0C, "The alias configuration file is not well formed.")                              \
    X(InvalidHandle, 0x2604, "Invalid handle.")                                                              \
    X(InvalidParameter, 0x2602, "Invalid parameter.")                                                        \
    X(UnknownAlias, 0x2B1F, "Unknown alias.")                                                                \
    X(DirectoryNotFound, 0x2B1E, "The database's directory does not exist.")                                 \
    X(DirectoryUnreadable, 0x2B20, "The database's directory cannot be read.")                               \
    X(UnknownDriver, 0x2B21, "Unknown driver.")                                                              \
    X(InvalidTableName, 0x2B22, "Invalid table name.")                                                       \
    X(NoAliasPath, 0x2B23, "The alias has no PATH parameter.")                                               \
    X(TableNotFound, 0x2712, "Table does not exist.")                                                        \
    X(TableUnreadable, 0x2713, "The table file cannot be opened or read.")                                   \
    X(CorruptHeader, 0x2101, "The file is not a usable Paradox data table.")                                 \
    X(NotATable, 0x2102, "The file is a Paradox index file, not a data table.")                              \
    X(UnknownVersion, 0x2103, "The table's Paradox format level is not supported.")                          \
    X(TableIncomplete, 0x2104, "The table's file is shorter than its header says; it may be growing.")       \
    X(TableGone, 0x2714, "The table has been deleted or cannot be reached any more.")                        \
    X(AmbiguousTable, 0x2715, "Several tables of the database match the table name.")                        \
    X(ShareBusy, 0x2716,                                                                                     \
      "The share that holds the table has not answered yet; a later count gets its answer.")                 \
    X(PasswordRequired, 0x2902,                                                                              \
      "The table is password-protected and none of the session's passwords opens it.")                       \
    X(PasswordTooLong, 0x2903, "A password must be shorter than 256 bytes.")                                 \
    X(ServerConnectFailed, 0x2C01, "Cannot connect to the database server.")                                 \
    X(ServerLost, 0x2C02, "The connection to the database server is lost; it is being made again.")          \
    X(ServerRejected, 0x2C03, "The database server refused the request.")                                    \
    X(ServerTimeout, 0x2C04, "The database server did not answer within the alias's COUNT TIMEOUT.")         \
    X(CountSkipped, 0x2C05,                                                                                  \
      "The table holds more rows than the alias's EXACT COUNT LIMIT; it is not counted exactly.")            \
    X(NoStatistics, 0x2C06, "The database server's statistics have not counted the table yet.")              \
    X(ServerAnswerInvalid, 0x2C07, "The database server's answer is not what was asked for.")                \
    X(CountTooLarge, 0x2C08, "The table holds more records than a count can show (2147483647).")             \
    X(ServerBusy, 0x2C09, "The database server has not answered yet; its answer is given to a later count.") \
    X(NoEstimate, 0x2C0A,                                                                                    \
      "The database's driver gives no estimate of a table's rows; only an exact count can tell.")            \
    X(LoginRefused, 0x2C0B, "The database server refused the login.")

namespace code {
inline constexpr Result Ok = 0x0000;
#define ENGINE_CODE_CONSTANT(name, value, text) inline constexpr Result name = value;
ENGINE_RESULT_CODES(ENGINE_CODE_CONSTANT)
#undef ENGINE_CODE_CONSTANT
} // namespace code

// One line of the table of result codes.
struct CodeEntry {
    Result value;
    std::string_view name;
    std::string_view text;
};

// The table of every code but Ok, drawn from ENGINE_RESULT_CODES.
inline constexpr CodeEntry ResultCodes[] = {
#define ENGINE_CODE_ENTRY(name, value, text) CodeEntry{value, #name, text},
    ENGINE_RESULT_CODES(ENGINE_CODE_ENTRY)
#undef ENGINE_CODE_ENTRY
};

// Opaque handles. Null (0) is never a valid handle.
enum class SessionHandle : std::uint32_t { Null = 0 };
enum class DatabaseHandle : std::uint32_t { Null = 0 };
enum class CursorHandle : std::uint32_t { Null = 0 };

enum class OpenMode : std::uint8_t { ReadWrite = 0, ReadOnly = 1 };
enum class ShareMode : std::uint8_t { Shared = 0, Exclusive = 1 };

// The start-up record. Only the language is used; "0009" is the default.
struct Environment {
    std::string language = "0009";
};

inline constexpr std::uint16_t InterfaceVersion = 500;

// The longest password the session keeps, in bytes.
inline constexpr std::size_t MaxPasswordSize = 255;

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
    // read or parsed (entry 1 of the error stack names the file, entry 2 the system's
    // reason or the line and what is wrong with it).
    virtual Result Start(std::uint16_t version, const Environment& environment) = 0;

    // Ends one start. The last one closes every cursor and database and wipes all
    // passwords. Ok; NotStarted.
    virtual Result Exit() = 0;

    // Ok; NotStarted.
    virtual Result GetCurrentSession(SessionHandle* session) = 0;

    // Ok when the alias exists (name compared without regard to case); UnknownAlias (entry
    // 1 names the alias; the entries after it name the configuration file, or, when there
    // is none, each file looked for in order, and then the dbengine command that adds
    // the alias); NotStarted.
    virtual Result GetAliasDescription(std::string_view name, AliasDescription* description) = 0;

    // Opens a database. A non-empty name is an alias and `directory` is then not used; an
    // empty name opens a folder of Paradox tables, `directory`. The alias's TYPE chooses
    // the driver that reaches the database (see AliasTypes): STANDARD (the default when
    // there is no TYPE) is a folder of Paradox tables, its PATH (a relative PATH is taken
    // from the configuration file's folder). The user name and the password are the login
    // for a database that asks for one; a folder has no login and uses neither. A
    // read-only database opens every table read-only. A failure that the system reported
    // carries the system's words for it in an entry of its own. Ok; UnknownAlias (entries
    // as for GetAliasDescription); UnknownDriver (entry 1 names the TYPE); NoAliasPath;
    // DirectoryNotFound; DirectoryUnreadable; InvalidParameter (empty name and directory,
    // exclusive share mode, null out-parameter); NotStarted; and the codes of the alias's
    // driver.
    virtual Result OpenDatabase(std::string_view name, std::string_view directory, OpenMode open_mode,
                                ShareMode share_mode, std::string_view user_name, std::string_view password,
                                DatabaseHandle* database) = 0;

    // Opens a cursor on a table of an open database. The table driver is "PARADOX" (the
    // tables' own, whatever the database) or empty; any other is UnknownDriver. In a
    // folder of Paradox tables the table name is a plain file name in the folder,
    // found as written first and then without regard to case (a symbolic link in the
    // folder is followed); anything but a regular file is refused unopened. There
    // ReadWrite checks that the caller may write the file and ReadOnly does not, but both
    // open it for reading only, and no lock is taken in any mode, so writers are never
    // blocked. Index, translation
    // and one-way arguments do not change a count and are not checked. Ok; InvalidHandle;
    // UnknownDriver; InvalidTableName; TableNotFound; AmbiguousTable; TableUnreadable;
    // CorruptHeader; NotATable; UnknownVersion; NoWriteAccess (retry with
    // OpenMode::ReadOnly); PasswordRequired; InvalidParameter (exclusive share mode, null
    // out-parameter); NotStarted; and the codes of the database's driver.
    virtual Result OpenTable(const OpenTableArgs& args, CursorHandle* cursor) = 0;

    // Adds a password to the current session. A password is text in UTF-8; bytes that
    // are not valid UTF-8 are taken as they are. A Paradox table, whose password is
    // single-byte text in a code page, opens when the password matches as given, in the
    // table's own code page or in code page 1252. Passwords are kept in memory only,
    // held byte for byte (case matters), and wiped when removed and at Exit. Ok;
    // InvalidParameter (empty, or holding a zero byte); PasswordTooLong (longer than
    // MaxPasswordSize); NotStarted.
    virtual Result AddPassword(std::string_view password) = 0;

    // Removes one password from the current session, or all of them when none is given.
    // Ok; NotStarted.
    virtual Result RemovePassword(std::optional<std::string_view> password) = 0;

    // Both counts ask the database anew on every call; nothing is kept between calls,
    // and neither reads a record into the caller's memory. Each follows the table's name:
    // when the table was replaced or renamed since the open, the count is of the table
    // the name leads to now; when the name leads nowhere, the count fails with TableGone,
    // and succeeds again once the table is back. How each kind of database counts, and
    // what its plain count means, its driver's cursor says (paradox/ParadoxCursor.h;
    // server/ServerTable.h over postgres/PgTable.h and odbc/OdbcTable.h).
    //
    // The exact count is the number of records at that moment. Ok; InvalidHandle;
    // TableGone; InvalidParameter (null count); NotStarted; CountTooLarge (more records
    // than the count's type holds); and the codes of the database's driver. A driver
    // that talks to a server may also fail with ServerLost (the connection broke and is
    // being made again), ServerTimeout, ServerRejected, ServerAnswerInvalid, CountSkipped
    // (the table is too large to count exactly, by the alias's EXACT COUNT LIMIT),
    // ServerBusy (the answer did not come within the time the program may wait for it;
    // it goes to a later count of the same table), and LoginRefused (the connection had
    // to be made again and the server refused the login, or refused the same login a
    // short while ago: see server/LoginBackoff.h). A folder of Paradox tables on a share
    // fails the same way with ShareBusy when the share does not answer in that time.
    virtual Result GetExactRecordCount(CursorHandle cursor, std::int32_t* count) = 0;

    // The cheaper count the database keeps by itself (a header's record count, a
    // server's statistics), which may lag behind the exact one. Codes as for
    // GetExactRecordCount, NoStatistics where a server has not counted the table yet, and
    // NoEstimate where the database's driver gives no estimate at all.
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
// The name of a code as the table of codes writes it ("TableNotFound"), or an empty view
// for a code that has none (Ok among them). Pure.
std::string_view ErrorName(Result code);

// How a program wants its engine to behave towards database servers.
struct EngineOptions {
    // The name the program gives itself on servers, so that their administrators can see
    // who is connected ("VornChart", "dbengine"); the user's own PGAPPNAME wins over it.
    std::string client_name;
    // The longest time that counts may wait for servers and shares within any one second,
    // all databases together, for a driver that runs their calls on a thread of its own
    // (work/DatabaseWorker.h): a count whose answer has not come when this is spent fails
    // with ServerBusy (ShareBusy), and the answer goes to the next count of the same
    // table. A window's thread keeps it short, so that no server or share, however slow,
    // frozen or far, holds the window. Zero leaves each count its own deadline (COUNT
    // TIMEOUT; a second for a share), and an open its own (CONNECT TIMEOUT; ten seconds
    // for a share): for a program that may wait.
    std::chrono::milliseconds count_wait_per_second = DefaultCountWait;
    // How soon the program asks for the same counts again: the window's tick, a watch's or
    // serve's interval; zero for a program that counts once. An answer that comes after
    // its count stopped waiting is kept at least that long for the next count.
    std::chrono::milliseconds round_interval = DefaultRoundInterval;
    // For a program that opens its databases and tables again every round (a watch): all
    // the waits of one round, opens among them, end within nine tenths of round_interval,
    // so that a server that does not answer still lets every round end on time and say
    // so. It takes the place of count_wait_per_second. Without it an open waits its whole
    // deadline, as the window's must (it opens its tables once, and a table whose open
    // failed stays closed) and serve's does (it keeps what it opened from round to round).
    bool bound_rounds = false;
    // Where the engine says what is worth telling but fails nothing (a password file that
    // the server's client library would ignore, a password in the environment that is
    // not used), each text once in the engine's life. Called from any of the engine's
    // threads, one call at a time. Empty: standard error, as "NAME: text" with the
    // client_name.
    std::function<void(std::string_view text)> notices = {};

    static constexpr std::chrono::milliseconds DefaultCountWait{250};
    static constexpr std::chrono::milliseconds DefaultRoundInterval{1500};
};

// The engine this program is built with, not yet started: its drivers reach folders of
// Paradox tables and whatever else an alias's TYPE names.
std::unique_ptr<Engine> CreateEngineWith(const EngineOptions& options);
std::unique_ptr<Engine> CreateEngine();

// The same, with default options, for a program that names itself to database servers.
std::unique_ptr<Engine> CreateEngineFor(std::string_view client_name);

} // namespace engine
