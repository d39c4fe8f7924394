#include "TableAccess.h"

#include "access/FailureText.h"

namespace engine {

Result StartSession(Engine& engine, SessionHandle* session) {
    Result result = engine.Start(InterfaceVersion, Environment{"0009"});
    if (result != code::Ok && result != code::AlreadyStarted)
        return result;
    result = engine.GetCurrentSession(session);
    // The result of Exit is dropped, so the caller sees why the session failed.
    if (result != code::Ok)
        engine.Exit();
    return result;
}

bool NamesFolder(std::string_view database_name) {
    return database_name == "." || database_name == ".." ||
           database_name.find_first_of(":\\/") != std::string_view::npos;
}

std::optional<std::string> LoginUserName(Engine& engine, std::string_view database_name) {
    AliasDescription alias;
    if (NamesFolder(database_name) || engine.GetAliasDescription(database_name, &alias) != code::Ok)
        return std::nullopt;
    return alias.Param("USER NAME");
}

Result OpenNamedDatabase(Engine& engine, std::string_view name, std::string_view user_name,
                         std::string_view password, DatabaseHandle* database) {
    const bool folder = NamesFolder(name);
    // "C:\data" goes in as the directory with an empty name, "SALES" as the name with an empty
    // directory.
    return engine.OpenDatabase(folder ? std::string_view() : name, folder ? name : std::string_view(),
                               OpenMode::ReadWrite, ShareMode::Shared, user_name, password, database);
}

Result OpenTableOrReadOnly(Engine& engine, OpenTableArgs& args, CursorHandle* cursor) {
    Result result = engine.OpenTable(args, cursor);
    // Retries once at most, and only for missing write access; other failures go straight back.
    if (result == code::NoWriteAccess && args.open_mode == OpenMode::ReadWrite) {
        args.open_mode = OpenMode::ReadOnly;
        result = engine.OpenTable(args, cursor);
    }
    return result;
}

bool OpenTableToCount(Engine& engine, DatabaseHandle database, const std::string& table_name,
                      CursorHandle* cursor, CountOutcome* failure) {
    OpenTableArgs args;
    args.database = database;
    args.table_name = table_name;
    if (const Result code = OpenTableOrReadOnly(engine, args, cursor); code != code::Ok) {
        failure->code = code;
        failure->failure = FailureText(engine, code);
        return false;
    }
    return true;
}

namespace {

// Whether a failed exact count only says that the plain count is the one to have now: the
// table is too large to count exactly, or its count would take too long. Its words then
// give way to the plain count's when that fails too; any other reason is the table's own
// (too large for a count, not to be read, gone) and stands.
bool FallsBack(Result exact) {
    return exact == code::CountSkipped || exact == code::ServerTimeout || exact == code::ServerBusy;
}

} // namespace

CountOutcome CountTable(Engine& engine, CursorHandle cursor) {
    CountOutcome outcome;
    std::int32_t count = 0;
    Result exact = engine.GetExactRecordCount(cursor, &count);
    // A connection that broke is made again by the count that meets it; the exact count
    // is then asked of the new one before any estimate is taken.
    if (exact == code::ServerLost) {
        exact = engine.GetExactRecordCount(cursor, &count);
    }
    if (exact == code::Ok) {
        outcome.records = count;
        outcome.method = CountMethod::Exact;
        return outcome;
    }
    // No connection, or a login refused: the plain count could not do better.
    if (exact == code::ServerLost || exact == code::LoginRefused) {
        outcome.code = exact;
        outcome.failure = FailureText(engine, exact);
        return outcome;
    }
    // The words of the exact count's own failure are made while the engine's error stack
    // still holds them, and only where they would stand.
    std::string exact_failure = FallsBack(exact) ? std::string() : FailureText(engine, exact);
    const Result plain = engine.GetRecordCount(cursor, &count);
    if (plain == code::Ok) {
        outcome.records = count;
        outcome.method = CountMethod::Plain;
        outcome.code = exact;
        return outcome;
    }
    if (!FallsBack(exact)) {
        outcome.code = exact;
        outcome.failure = std::move(exact_failure);
        return outcome;
    }
    outcome.code = plain;
    outcome.failure = FailureText(engine, plain);
    // Why there was no exact count, after what the plain count said.
    if (std::string why; plain != exact && engine.GetErrorText(exact, &why) == code::Ok && !why.empty()) {
        outcome.failure += "\r\n";
        outcome.failure += why;
    }
    return outcome;
}

std::int32_t CountRecords(Engine& engine, CursorHandle cursor) {
    return CountTable(engine, cursor).records;
}

const char* CountMethodName(CountMethod method) {
    switch (method) {
    case CountMethod::Exact:
        return "exact";
    case CountMethod::Plain:
        return "plain";
    case CountMethod::None:
        break;
    }
    return "none";
}

} // namespace engine
