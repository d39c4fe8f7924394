/*
 * Carries out the engine's calls: it checks arguments and state, resolves aliases and handles, and
 * leaves the reading of tables to the drivers. An alias leads through DriverFor to a driver, the
 * driver opens a database, and the database holds its cursors, so a cursor handle is found by
 * asking the databases in turn. The error stack and the passwords belong to the engine and are
 * handed to each driver when it is made. Start must come before any open or count; the last Exit
 * takes everything down through Shutdown, as does the destructor.
 */
#include "EngineCore.h"

#include "Password.h"
#include "TextCase.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// There is one session per engine, so its handle is a constant, and it must differ from Null.
constexpr SessionHandle TheSession = static_cast<SessionHandle>(1);

// `word` as a shell takes it: as it is when it holds only letters, digits and "._-",
// otherwise in single quotes, so that a command shown to the user can be pasted as is.
std::string ShellWord(std::string_view word) {
    // An empty word is not plain, so it comes out as a pair of quotes and does not vanish from the
    // command. The ranges are ASCII only, whatever the locale: a name with an accented letter is
    // quoted.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
    if (plain) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote in the word closes the string,
        // adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return quoted + "'";
}

} // namespace

namespace {

// The callers' budget: a round's waits within most of the round, or a tick's counts within
// their allowance a second.
WaitBudget CallersBudget(const EngineOptions& options) {
    // A round of zero length cannot bound a wait, so it falls through to the allowance per second.
    // The constructor sets bound_rounds_ by the same test, and the two must agree.
    if (options.bound_rounds && options.round_interval.count() > 0) {
        // These are whole milliseconds, so the multiplication has to come first: 1500 * 9 / 10 is
        // 1350, while 9 / 10 alone would be 0.
        const std::chrono::milliseconds round = options.round_interval * 9 / 10;
        return WaitBudget(round, round);
    }
    return WaitBudget(options.count_wait_per_second);
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here:
// client_name_ has to be declared before notices_, and registry_ before drivers_, since the later
// ones read the earlier. drivers_ gets one empty slot for each registry position.
EngineCore::EngineCore(DriverRegistry drivers, EngineOptions options)
    : client_name_(std::move(options.client_name)),
      notices_(std::make_shared<Notices>(std::move(options.notices), client_name_)),
      waits_(CallersBudget(options)),
      bound_rounds_(options.bound_rounds && options.round_interval.count() > 0),
      round_interval_(options.round_interval), registry_(std::move(drivers)),
      drivers_(static_cast<std::size_t>(registry_.Size())) {}

EngineCore::~EngineCore() {
    Shutdown();
}

void EngineCore::Shutdown() {
    // Each database was opened by one of the drivers, so all of them, with their cursors, go
    // before any driver does. Popping from the back closes the newest first.
    while (!databases_.empty()) {
        databases_.pop_back();
    }
    // Only the drivers are destroyed, not their slots. After another Start, DriverFor still
    // indexes drivers_ by registry position and fills the empty slots again.
    for (auto driver = drivers_.rbegin(); driver != drivers_.rend(); ++driver) {
        driver->reset();
    }
    passwords_.Clear();
    errors_.Clear();
    starts_ = 0;
}

// Turns exceptions into result codes, since an operation must not throw. The operation's own code
// passes through unchanged; a lack of memory becomes OutOfMemory and anything else thrown becomes
// EngineLoadFailed. The operations that give out handles set the out-parameter to null first and
// write the handle last, so an exception in between leaves it null.
template <class Operation> Result EngineCore::Guarded(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return errors_.Raise(code::OutOfMemory, 0, {});
    } catch (...) {
        return errors_.Raise(code::EngineLoadFailed, 0, {});
    }
}

// Raises the error itself, so a caller only has to return the result.
Result EngineCore::RequireStarted() {
    return starts_ > 0 ? code::Ok : errors_.Raise(code::NotStarted, 0, {});
}

Result EngineCore::Start(std::uint16_t version, const Environment& environment) {
    (void)environment; // The language only chooses texts, and the engine has one set.
    return Guarded([&] {
        // A nested start only raises the count; version and configuration are not looked at again.
        // After two starts, the first Exit takes starts_ from 2 to 1 and the second to 0, where
        // Shutdown runs.
        if (starts_ > 0) {
            ++starts_;
            return code::AlreadyStarted;
        }
        if (version != InterfaceVersion) {
            return errors_.Raise(code::VersionMismatch, 0, "interface version " + std::to_string(version));
        }
        // starts_ is set only after the load has succeeded. When it fails the engine still counts
        // as not started, and the next Start loads again.
        if (const Result result = config_.Load(errors_); result != code::Ok) {
            return result;
        }
        starts_ = 1;
        return code::Ok;
    });
}

Result EngineCore::Exit() {
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    if (--starts_ == 0) {
        Shutdown();
    }
    return code::Ok;
}

Result EngineCore::GetCurrentSession(SessionHandle* session) {
    if (session == nullptr) {
        return errors_.Raise(code::InvalidParameter, 0, "no place for the session");
    }
    *session = SessionHandle::Null;
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    *session = TheSession;
    return code::Ok;
}

Result EngineCore::GetAliasDescription(std::string_view name, AliasDescription* description) {
    return Guarded([&] {
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        const AliasDescription* alias = config_.Find(name);
        if (alias == nullptr) {
            return RaiseUnknownAlias(name);
        }
        // A null description makes the call a plain test of whether the alias exists.
        if (description != nullptr) {
            *description = *alias;
        }
        return code::Ok;
    });
}

// Says where the alias was looked for and how to make it, since the first run of a
// program on the engine usually ends here: with no file, each file looked for in order.
Result EngineCore::RaiseUnknownAlias(std::string_view name) {
    // Raise begins the stack with the alias as entry 1; the entries added below follow in the
    // order the user is to read them.
    errors_.Raise(code::UnknownAlias, 0, name);
    const std::string command = "dbengine set " + ShellWord(name) +
                                " TYPE=" + std::string(DriverRegistry::StandardType) +
                                " PATH=/folder/of/the/tables";
    // A path means there is a configuration file to add the alias to. Without one, the advice is
    // to create a file, or, when there was nowhere to look, to set a variable that gives a place.
    if (!config_.Path().empty()) {
        errors_.Add(code::UnknownAlias, 0, config_.Path());
        return errors_.Add(code::UnknownAlias, 0, "add it with: " + command);
    }
    if (config_.LookedFor().empty()) {
        errors_.Add(code::UnknownAlias, 0, "no alias configuration file, and no place to look for one");
        return errors_.Add(code::UnknownAlias, 0, "set DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME");
    }
    errors_.Add(code::UnknownAlias, 0, "no alias configuration file; looked for:");
    for (const std::string& path : config_.LookedFor()) {
        errors_.Add(code::UnknownAlias, 0, path);
    }
    return errors_.Add(code::UnknownAlias, 0, "make one with: " + command);
}

Driver* EngineCore::DriverFor(const AliasDescription& alias) {
    const std::optional<std::string> named = alias.Param("TYPE");
    // An empty TYPE counts as a missing one and also gives the standard driver.
    const std::string type = named && !named->empty() ? *named : std::string(DriverRegistry::StandardType);
    const int position = registry_.Find(type);
    if (position < 0) {
        errors_.Raise(code::UnknownDriver, 0, type);
        return nullptr;
    }
    // A driver is made when the first database of its type is opened, and later databases of that
    // type share it until Shutdown. The reference matters: the new driver must land in its slot.
    std::unique_ptr<Driver>& driver = drivers_[static_cast<std::size_t>(position)];
    if (!driver) {
        // waits_ is passed a second time, by address, only when rounds are bounded, so that opens
        // draw on the same budget as counts. A null pointer there leaves each open its own
        // deadline.
        driver = registry_.Create(
            position,
            DriverContext{errors_, passwords_, client_name_,
                          CallerWaits{waits_, bound_rounds_ ? &waits_ : nullptr, round_interval_}, notices_});
    }
    return driver.get();
}

Result EngineCore::OpenDatabase(std::string_view name, std::string_view directory, OpenMode open_mode,
                                ShareMode share_mode, std::string_view user_name, std::string_view password,
                                DatabaseHandle* database) {
    return Guarded([&] {
        if (database == nullptr) {
            return errors_.Raise(code::InvalidParameter, 0, "no place for the database");
        }
        *database = DatabaseHandle::Null;
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        if (share_mode != ShareMode::Shared) {
            return errors_.Raise(code::InvalidParameter, 0, "exclusive access is not offered");
        }
        // A folder given outright is a standard database over it, whose relative path is
        // taken as it is.
        AliasDescription folder;
        // `alias` points either at `folder` or into the configuration. `folder` is declared
        // outside the branches so that it lives through the driver's call; it has no TYPE, so
        // DriverFor picks the standard driver for it.
        const AliasDescription* alias = &folder;
        std::string base_folder;
        if (!name.empty()) {
            alias = config_.Find(name);
            if (alias == nullptr) {
                return RaiseUnknownAlias(name);
            }
            // The folder of the configuration file, from which a relative PATH is taken:
            // /home/me/aliases.conf gives /home/me, and a bare aliases.conf gives the current
            // folder.
            const auto slash = config_.Path().rfind('/');
            base_folder = slash == std::string::npos ? std::string(".") : config_.Path().substr(0, slash);
        } else if (!directory.empty()) {
            folder.params.emplace_back("PATH", std::string(directory));
        } else {
            return errors_.Raise(code::InvalidParameter, 0, "neither an alias nor a folder given");
        }
        Driver* driver = DriverFor(*alias);
        // DriverFor has already raised the error with the TYPE in it, so only the code is returned
        // here.
        if (driver == nullptr) {
            return code::UnknownDriver;
        }
        std::unique_ptr<DriverDatabase> opened;
        if (const Result result =
                driver->OpenDatabase(DatabaseRequest{*alias, base_folder, user_name, password}, &opened);
            result != code::Ok) {
            return result;
        }
        // The handle is taken once the open has succeeded, and reaches the caller only after the
        // database is stored. If storing it throws, `opened` or the new Database is destroyed on
        // the way out.
        const auto handle = static_cast<DatabaseHandle>(NextHandle());
        databases_.push_back(std::make_unique<Database>(handle, open_mode, std::move(opened)));
        *database = handle;
        return code::Ok;
    });
}

Result EngineCore::OpenTable(const OpenTableArgs& args, CursorHandle* cursor) {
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
        if (args.share_mode != ShareMode::Shared) {
            return errors_.Raise(code::InvalidParameter, 0, "exclusive access is not offered");
        }
        // Every table is read as a Paradox table would be, whatever holds it.
        if (!args.driver.empty() && !TextCase::Equal(args.driver, "PARADOX")) {
            return errors_.Raise(code::UnknownDriver, 0, args.driver);
        }
        // A read-only database wins over the table's own mode; a read-write database leaves the
        // choice to the caller.
        const OpenMode mode = database->Mode() == OpenMode::ReadOnly ? OpenMode::ReadOnly : args.open_mode;
        std::unique_ptr<DriverCursor> table;
        if (const Result result = database->Driven().OpenTable(TableRequest{args.table_name, mode}, &table);
            result != code::Ok) {
            return result;
        }
        const auto handle = static_cast<CursorHandle>(NextHandle());
        // The database takes ownership of the cursor, which is why closing the database also
        // closes its tables.
        database->AddCursor(handle, std::move(table));
        *cursor = handle;
        return code::Ok;
    });
}

Result EngineCore::AddPassword(std::string_view password) {
    return Guarded([&] {
        if (const Result result = RequireStarted(); result != code::Ok) {
            return result;
        }
        // The password itself never goes into an error entry.
        if (password.empty()) {
            return errors_.Raise(code::InvalidParameter, 0, "empty password");
        }
        if (password.size() > Password::MaxSize) {
            return errors_.Raise(code::PasswordTooLong, 0, {});
        }
        // The view carries its own length, so the search also finds a zero byte in the middle of
        // the password.
        if (password.find('\0') != std::string_view::npos) {
            return errors_.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
        }
        passwords_.Add(password);
        return code::Ok;
    });
}

Result EngineCore::RemovePassword(std::optional<std::string_view> password) {
    if (const Result result = RequireStarted(); result != code::Ok) {
        return result;
    }
    // Only an absent value clears the whole list. An empty view still names one password, and
    // AddPassword never stores an empty one.
    if (password) {
        passwords_.Remove(*password);
    } else {
        passwords_.Clear();
    }
    return code::Ok;
}

// Both counts go through the same checks and differ only in the last call. The driver's code is
// returned as it is, and this function itself never writes *count.
Result EngineCore::Count(CursorHandle handle, bool exact, std::int32_t* count) {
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
        // Not null: DatabaseOfCursor has just found this handle in this very database.
        DriverCursor* table = database->FindCursor(handle);
        return exact ? table->GetExactRecordCount(count) : table->GetRecordCount(count);
    });
}

Result EngineCore::GetExactRecordCount(CursorHandle cursor, std::int32_t* count) {
    return Count(cursor, true, count);
}

Result EngineCore::GetRecordCount(CursorHandle cursor, std::int32_t* count) {
    return Count(cursor, false, count);
}

Result EngineCore::CloseCursor(CursorHandle* cursor) {
    // There is no check for a started engine here or in CloseDatabase, so clean-up code may run
    // after the last Exit. By then databases_ is empty: a null handle is still Ok and an old one
    // is InvalidHandle.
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

Result EngineCore::CloseDatabase(DatabaseHandle* database) {
    if (database == nullptr || *database == DatabaseHandle::Null) {
        return code::Ok;
    }
    const auto found = std::find_if(databases_.begin(), databases_.end(),
                                    [&](const auto& held) { return held->Handle() == *database; });
    if (found == databases_.end()) {
        return errors_.Raise(code::InvalidHandle, 0, "database handle");
    }
    // Erasing destroys the database with its cursors. The caller's cursor handles are not reset; a
    // later call with one of them finds no database and gets InvalidHandle.
    databases_.erase(found);
    *database = DatabaseHandle::Null;
    return code::Ok;
}

Result EngineCore::GetErrorText(Result result, std::string* text) {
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

Result EngineCore::GetErrorEntry(int number, ErrorEntry* entry) {
    // A bad number is not raised as an error, because that would replace the very stack being
    // read.
    const ErrorEntry* found = errors_.Entry(number);
    if (entry != nullptr) {
        // For a number without an entry the fields are reset, so a caller that reuses one
        // ErrorEntry in a loop sees nothing left from the entry before.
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

// The pointer stays owned by databases_ and is good only until that database is closed. Null means
// an unknown handle, and the caller raises the error.
Database* EngineCore::FindDatabase(DatabaseHandle handle) const {
    const auto found = std::find_if(databases_.begin(), databases_.end(),
                                    [&](const auto& held) { return held->Handle() == handle; });
    return found == databases_.end() ? nullptr : found->get();
}

Database* EngineCore::DatabaseOfCursor(CursorHandle handle) const {
    // Null is turned away before the search, so no database is ever asked for it.
    if (handle == CursorHandle::Null) {
        return nullptr;
    }
    // No separate list of cursors is kept, so nothing has to be brought in step when a database
    // closes; the price is a search through the databases on each count.
    for (const auto& database : databases_) {
        if (database->FindCursor(handle) != nullptr) {
            return database.get();
        }
    }
    return nullptr;
}

} // namespace engine
