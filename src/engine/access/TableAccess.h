#pragma once

#include "CountOutcome.h"
#include "Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// How every program built on the engine reaches a table to count it, so that the
// monitor and the administration tool cannot come to differ.

// Starts the engine with interface version 500 and the default language, then gets
// the current session. AlreadyStarted counts as success. When getting the session
// fails the start is undone with Exit. Returns the failing code, Ok otherwise.
Result StartSession(Engine& engine, SessionHandle* session);

// A database name with a drive or directory separator names a folder, not an alias,
// and so do "." and "..", the current folder and the one above it.
bool NamesFolder(std::string_view database_name);

// The user name of the login that a database name asks for: the "USER NAME" of the
// alias it names, when the alias has one. A folder, an unknown alias and an alias
// without the parameter ask for no login.
std::optional<std::string> LoginUserName(Engine& engine, std::string_view database_name);

// Opens the database a name names, shared and read-write: an alias by its name, a
// folder (see NamesFolder) with an empty name and the folder as its directory.
Result OpenNamedDatabase(Engine& engine, std::string_view name, std::string_view user_name,
                         std::string_view password, DatabaseHandle* database);

// Opens a table as `args` asks. When the engine will not give write access, the open
// is tried again read-only and `args.open_mode` says so afterwards, so that a later
// attempt (after a password prompt, say) asks for the same modes.
Result OpenTableOrReadOnly(Engine& engine, OpenTableArgs& args, CursorHandle* cursor);

// Opens table `table_name` of `database` to count it, read-only when the engine will
// not give write access. False when it cannot be opened, with the failure's code and
// words in `failure`, described while the engine's error stack still holds them.
bool OpenTableToCount(Engine& engine, DatabaseHandle database, const std::string& table_name,
                      CursorHandle* cursor, CountOutcome* failure);

// Counts the cursor's table now: the exact count, else the plain count, else no count,
// with the failure described while the engine's error stack still holds it. An exact
// count that found the connection lost is asked once more, on the connection made anew,
// and no estimate is taken in place of a count after a lost connection or a refused
// login. When both counts fail, the exact count's reason stands (too large, refused,
// gone), unless it only sent the count to the plain one (CountSkipped, ServerTimeout,
// ServerBusy): then the plain count's reason is given, followed by the exact count's.
CountOutcome CountTable(Engine& engine, CursorHandle cursor);

// The records of CountTable alone, for callers that show nothing but the number.
std::int32_t CountRecords(Engine& engine, CursorHandle cursor);

} // namespace engine
