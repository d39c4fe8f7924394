/*
 * Serves folders of Paradox tables directly, with each open folder held as a Database and each
 * open table as a Cursor inside it. Start loads the alias configuration, OpenDatabase resolves an
 * alias or folder to a path and opens it, and OpenTable finds the table's file there and opens it
 * with the session's passwords. Callers get handles, which later calls resolve by searching
 * databases_. Guarded turns exceptions into result codes, and failures stay on the error stack
 * until the next failure or the last Exit.
 */
#include "ParadoxEngine.h"

#include "Password.h"
#include "TextCase.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// The same handle for every caller, since the engine has a single session.
constexpr SessionHandle TheSession = static_cast<SessionHandle>(1);

} // namespace

// Releases what is still open even when Exit was called too few times.
ParadoxEngine::~ParadoxEngine() {
    Shutdown();
}

// Closes databases from the newest to the oldest, then forgets the passwords and errors. Running
// it again on an engine already shut down does nothing, which lets both Exit and the destructor
// call it.
void ParadoxEngine::Shutdown() {
    while (!databases_.empty()) {
        databases_.pop_back();
    }
    passwords_.Clear();
    errors_.Clear();
    starts_ = 0;
}

// Operations that build strings or objects run inside this, so a failed allocation reaches the
// caller as a code. The handlers pass an empty context and use Raise, which does not throw.
template <class Operation> Result ParadoxEngine::Guarded(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return errors_.Raise(code::OutOfMemory, 0, {});
    } catch (...) {
        return errors_.Raise(code::EngineLoadFailed, 0, {});
    }
}

// Callers return this result as it is; NotStarted is already on the error stack by then.
Result ParadoxEngine::RequireStarted() {
    return starts_ > 0 ? code::Ok : errors_.Raise(code::NotStarted, 0, {});
}

Result ParadoxEngine::Start(std::uint16_t version, const Environment& environment) {
    (void)environment; // The language only chooses texts, and the engine has one set.
    return Guarded([&] {
        if (starts_ > 0) {
            // AlreadyStarted still adds a start that needs its own Exit. Two Starts leave starts_
            // at 2, so the first Exit only lowers it to 1 and the second shuts down.
            ++starts_;
            return code::AlreadyStarted;
        }
        if (version != InterfaceVersion) {
            return errors_.Raise(code::VersionMismatch, 0, "interface version " + std::to_string(version));
        }
        if (const Result result = config_.Load(errors_); result != code::Ok) {
            return result;
        }
        // Set only once the configuration has loaded, so after a failure RequireStarted keeps
        // refusing.
        starts_ = 1;
        return code::Ok;
    });
}

Result ParadoxEngine::Exit() {
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    // Shutdown empties the error stack too, so nothing can be read from it after the last Exit.
    if (--starts_ == 0) {
        Shutdown();
    }
    return code::Ok;
}

Result ParadoxEngine::GetCurrentSession(SessionHandle* session) {
    if (session == nullptr) {
        return errors_.Raise(code::InvalidParameter, 0, "no place for the session");
    }
    *session = SessionHandle::Null;
    // The caller's handle is already Null at this point, so a refused call does not leave an old
    // value in it.
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    *session = TheSession;
    return code::Ok;
}

Result ParadoxEngine::GetAliasDescription(std::string_view name, AliasDescription* description) {
    return Guarded([&] {
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        const AliasDescription* alias = config_.Find(name);
        if (alias == nullptr) {
            // Entry 1 names the alias and entry 2 tells which configuration was searched. Raise
            // comes first because it drops older entries; Add keeps them.
            errors_.Raise(code::UnknownAlias, 0, name);
            return errors_.Add(code::UnknownAlias, 0,
                               config_.Path().empty() ? "no alias configuration file" : config_.Path());
        }
        if (description != nullptr) {
            *description = *alias;
        }
        return code::Ok;
    });
}

// Gives an absolute PATH back unchanged and puts a relative one under the configuration file's
// folder. With the file "/etc/app/aliases.conf", the PATH "data" becomes "/etc/app/data"; with a
// bare "aliases.conf" it becomes "./data". It builds strings that may run out of memory, so it
// relies on being called inside Guarded. On failure the error is already raised and directory is
// untouched.
Result ParadoxEngine::DirectoryOfAlias(std::string_view name, std::string* directory) {
    const AliasDescription* alias = config_.Find(name);
    if (alias == nullptr) {
        errors_.Raise(code::UnknownAlias, 0, name);
        return errors_.Add(code::UnknownAlias, 0,
                           config_.Path().empty() ? "no alias configuration file" : config_.Path());
    }
    const std::optional<std::string> path = alias->Param("PATH");
    // A missing PATH and an empty one are the same error, and this check is also what makes
    // front() below valid.
    if (!path || path->empty()) {
        return errors_.Raise(code::NoAliasPath, 0, name);
    }
    if (path->front() == '/') {
        *directory = *path;
        return code::Ok;
    }
    // A relative PATH belongs to the configuration file, not to wherever the program
    // happens to have been started.
    const auto slash = config_.Path().rfind('/');
    *directory =
        (slash == std::string::npos ? std::string(".") : config_.Path().substr(0, slash)) + "/" + *path;
    return code::Ok;
}

Result ParadoxEngine::OpenDatabase(std::string_view name, std::string_view directory, OpenMode open_mode,
                                   ShareMode share_mode, std::string_view password,
                                   DatabaseHandle* database) {
    (void)password; // A folder of Paradox tables has no login.
    return Guarded([&] {
        if (database == nullptr) {
            return errors_.Raise(code::InvalidParameter, 0, "no place for the database");
        }
        *database = DatabaseHandle::Null;
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        // Any mode but Shared is refused outright, not quietly downgraded.
        if (share_mode != ShareMode::Shared) {
            return errors_.Raise(code::InvalidParameter, 0, "exclusive access is not offered");
        }
        std::string path;
        // A name takes precedence, and directory is then ignored.
        if (!name.empty()) {
            if (const Result result = DirectoryOfAlias(name, &path); result != code::Ok) {
                return result;
            }
        } else if (!directory.empty()) {
            // Unlike an alias's relative PATH, this one is not tied to the configuration file's
            // folder.
            path = std::string(directory);
        } else {
            return errors_.Raise(code::InvalidParameter, 0, "neither an alias nor a folder given");
        }
        // Opened as a local first: if that fails, no handle is used up and databases_ is
        // unchanged.
        DatabaseDirectory folder;
        if (const Result result = folder.Open(path, errors_); result != code::Ok) {
            return result;
        }
        const auto handle = static_cast<DatabaseHandle>(NextHandle());
        // The database is stored before the caller learns its handle, so an exception here leaves
        // the caller with Null.
        databases_.push_back(std::make_unique<Database>(handle, open_mode, std::move(folder)));
        *database = handle;
        return code::Ok;
    });
}

// Checks run from the arguments to the file, and the first failure decides the code. The cursor
// handle is set to Null early and filled in only after the table is open and stored.
Result ParadoxEngine::OpenTable(const OpenTableArgs& args, CursorHandle* cursor) {
    return Guarded([&] {
        if (cursor == nullptr) {
            return errors_.Raise(code::InvalidParameter, 0, "no place for the cursor");
        }
        *cursor = CursorHandle::Null;
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        Database* database = FindDatabase(args.database);
        if (database == nullptr) {
            return errors_.Raise(code::InvalidHandle, 0, "database handle");
        }
        // No driver name means Paradox; any other driver is refused because this engine opens
        // nothing else.
        if (!args.driver.empty() && !TextCase::Equal(args.driver, "PARADOX")) {
            return errors_.Raise(code::UnknownDriver, 0, args.driver);
        }
        if (args.share_mode != ShareMode::Shared) {
            return errors_.Raise(code::InvalidParameter, 0, "exclusive access is not offered");
        }
        // Must come before FindTable, so that a name which is not plain never takes part in the
        // folder lookup.
        if (!DatabaseDirectory::IsPlainName(args.table_name)) {
            return errors_.Raise(code::InvalidTableName, 0, args.table_name);
        }
        const DatabaseDirectory& directory = database->Directory();
        std::string file_name;
        if (const Result result = directory.FindTable(args.table_name, &file_name, errors_);
            result != code::Ok) {
            return result;
        }
        // The stricter mode wins: in a read-only database, a request to write still opens the
        // table read-only.
        const OpenMode mode = database->Mode() == OpenMode::ReadOnly ? OpenMode::ReadOnly : args.open_mode;
        TableFile file;
        if (const Result result = file.Open(directory, file_name, mode, passwords_, errors_);
            result != code::Ok) {
            return result;
        }
        const auto handle = static_cast<CursorHandle>(NextHandle());
        // The cursor is given a plain pointer to its database. Databases are held through smart
        // pointers, so that address stays the same when databases_ grows or another one is closed.
        database->AddCursor(
            std::make_unique<Cursor>(handle, database, args.table_name, file_name, std::move(file)));
        *cursor = handle;
        return code::Ok;
    });
}

Result ParadoxEngine::AddPassword(std::string_view password) {
    return Guarded([&] {
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        // The password itself never goes into an error entry.
        if (password.empty()) {
            return errors_.Raise(code::InvalidParameter, 0, "empty password");
        }
        // The limit is inclusive. The error carries no context, so not even part of the password
        // shows up.
        if (password.size() > Password::MaxSize) {
            return errors_.Raise(code::PasswordTooLong, 0, {});
        }
        // The view carries its own length, so a zero byte in the middle is found and does not end
        // the search.
        if (password.find('\0') != std::string_view::npos) {
            return errors_.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
        }
        passwords_.Add(password);
        return code::Ok;
    });
}

Result ParadoxEngine::RemovePassword(std::optional<std::string_view> password) {
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    // Leaving the password out clears the whole list, while an empty string is handled as one
    // password to remove.
    if (password) {
        passwords_.Remove(*password);
    } else {
        passwords_.Clear();
    }
    return code::Ok;
}

// Shared by both count calls; exact is the only difference between them. A failed check here
// leaves *count as the caller had it.
Result ParadoxEngine::Count(CursorHandle handle, bool exact, std::int32_t* count) {
    return Guarded([&] {
        if (count == nullptr) {
            return errors_.Raise(code::InvalidParameter, 0, "no place for the count");
        }
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        Database* database = DatabaseOfCursor(handle);
        if (database == nullptr) {
            return errors_.Raise(code::InvalidHandle, 0, "cursor handle");
        }
        // FindCursor cannot return null here, since DatabaseOfCursor just found the handle in this
        // database. The session's passwords and error stack are passed along for the count.
        return database->FindCursor(handle)->Count(exact, passwords_, errors_, count);
    });
}

Result ParadoxEngine::GetExactRecordCount(CursorHandle cursor, std::int32_t* count) {
    return Count(cursor, true, count);
}

Result ParadoxEngine::GetRecordCount(CursorHandle cursor, std::int32_t* count) {
    return Count(cursor, false, count);
}

// A null pointer or Null handle is already closed and gives Ok. An unknown handle is an error and
// stays in the caller's variable.
Result ParadoxEngine::CloseCursor(CursorHandle* cursor) {
    if (cursor == nullptr || *cursor == CursorHandle::Null) {
        return code::Ok;
    }
    Database* database = DatabaseOfCursor(*cursor);
    if (database == nullptr) {
        return errors_.Raise(code::InvalidHandle, 0, "cursor handle");
    }
    database->CloseCursor(*cursor);
    *cursor = CursorHandle::Null;
    return code::Ok;
}

Result ParadoxEngine::CloseDatabase(DatabaseHandle* database) {
    if (database == nullptr || *database == DatabaseHandle::Null) {
        return code::Ok;
    }
    const auto found = std::find_if(databases_.begin(), databases_.end(),
                                    [&](const auto& held) { return held->Handle() == *database; });
    if (found == databases_.end()) {
        return errors_.Raise(code::InvalidHandle, 0, "database handle");
    }
    // Destroys the database, after which handles of cursors opened in it are no longer found.
    databases_.erase(found);
    *database = DatabaseHandle::Null;
    return code::Ok;
}

// Works whether or not the engine is started, and reports Ok even when there is no text to give.
Result ParadoxEngine::GetErrorText(Result result, std::string* text) {
    if (text == nullptr) {
        return code::Ok;
    }
    // Describing a failure must not fail in turn: without memory for the text the
    // caller gets none and falls back to the bare code.
    try {
        *text = ErrorText(result);
    } catch (const std::bad_alloc&) {
        text->clear();
    }
    return code::Ok;
}

// Numbers count from 1. Past the last entry, the caller's entry is filled with Ok, 0 and an empty
// context, and the return value is Ok too. A null entry just reads the code.
Result ParadoxEngine::GetErrorEntry(int number, ErrorEntry* entry) {
    const ErrorEntry* found = errors_.Entry(number);
    if (entry != nullptr) {
        entry->code = found != nullptr ? found->code : code::Ok;
        entry->native_code = found != nullptr ? found->native_code : 0;
        // Reading the stack leaves it as it is, so a copy that runs out of memory only
        // loses the context.
        try {
            entry->context = found != nullptr ? found->context : std::string();
        } catch (const std::bad_alloc&) {
            entry->context.clear();
        }
    }
    return found != nullptr ? found->code : code::Ok;
}

Database* ParadoxEngine::FindDatabase(DatabaseHandle handle) const {
    const auto found = std::find_if(databases_.begin(), databases_.end(),
                                    [&](const auto& held) { return held->Handle() == handle; });
    return found == databases_.end() ? nullptr : found->get();
}

// Asks the open databases in turn, since a cursor handle does not tell which one it belongs to.
// Null means unknown, and raising the error is left to the caller.
Database* ParadoxEngine::DatabaseOfCursor(CursorHandle handle) const {
    if (handle == CursorHandle::Null) {
        return nullptr;
    }
    for (const auto& database : databases_) {
        if (database->FindCursor(handle) != nullptr) {
            return database.get();
        }
    }
    return nullptr;
}

} // namespace engine
