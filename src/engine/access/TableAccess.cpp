/*
 * Wraps the engine calls on the way to a record count: start a session, open a database, open a
 * table, count. Each step needs the handle or state the one before it produced.
 */
#include "TableAccess.h"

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
    return database_name.find_first_of(":\\/") != std::string_view::npos;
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

std::int32_t CountRecords(Engine& engine, CursorHandle cursor) {
    std::int32_t count = 0;
    if (engine.GetExactRecordCount(cursor, &count) == code::Ok)
        return count;
    if (engine.GetRecordCount(cursor, &count) == code::Ok)
        return count;
    return -1;
}

} // namespace engine
