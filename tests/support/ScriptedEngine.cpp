/*
 * Answers engine calls from a prepared Script instead of opening real tables. Results, aliases,
 * tables and error texts are read from script_, and what the caller did is written back there as
 * log lines, counters and copies of arguments. Opening a table yields a handle that is stored with
 * the table's name; counting and closing look it up again. Handles, passwords and the log live in
 * the script, so a test can inspect or change them between calls.
 */
#include "ScriptedEngine.h"

#include <algorithm>
#include <cctype>

namespace tables::test {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values. Aliases
// are looked up by this form, so a script must key them in upper case: "Sales" is found under
// "SALES".
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

// Keeps the log's order and matches only at the start of a line. "OpenTable" finds the table
// opens, while "Open" finds the database opens as well.
std::vector<std::string> Script::Calls(const std::string& prefix) const {
    std::vector<std::string> calls;
    std::copy_if(log.begin(), log.end(), std::back_inserter(calls),
                 [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return calls;
}

// The call is counted and logged even when the script makes it fail.
engine::Result ScriptedEngine::Start(std::uint16_t version, const engine::Environment& environment) {
    ++script_.starts;
    script_.log.push_back("Start " + std::to_string(version) + " " + environment.language);
    return script_.start_result;
}

engine::Result ScriptedEngine::Exit() {
    ++script_.exits;
    script_.log.push_back("Exit");
    return engine::code::Ok;
}

engine::Result ScriptedEngine::GetCurrentSession(engine::SessionHandle* session) {
    script_.log.push_back("GetCurrentSession");
    *session =
        script_.session_result == engine::code::Ok ? engine::SessionHandle{7} : engine::SessionHandle::Null;
    return script_.session_result;
}

// The log keeps the name as the caller wrote it; only the lookup uses upper case. For an unknown
// alias `description` is left as it was.
engine::Result ScriptedEngine::GetAliasDescription(std::string_view name,
                                                   engine::AliasDescription* description) {
    script_.log.push_back("GetAliasDescription " + std::string(name));
    auto it = script_.aliases.find(Upper(name));
    if (it == script_.aliases.end())
        return engine::code::UnknownAlias;
    *description = it->second;
    return engine::code::Ok;
}

// Logs the call before deciding its outcome, so failed attempts can be seen too. The handle is
// null unless the open succeeds.
engine::Result ScriptedEngine::OpenDatabase(std::string_view name, std::string_view directory,
                                            engine::OpenMode open_mode, engine::ShareMode share_mode,
                                            std::string_view user_name, std::string_view password,
                                            engine::DatabaseHandle* database) {
    script_.log.push_back("OpenDatabase name=" + std::string(name) + " dir=" + std::string(directory) +
                          " mode=" + std::to_string(static_cast<int>(open_mode)) +
                          " share=" + std::to_string(static_cast<int>(share_mode)));
    // The credentials stay out of the log line and are kept apart; each call overwrites those of
    // the one before.
    script_.database_user_name = user_name;
    script_.database_password = password;
    *database = engine::DatabaseHandle::Null;
    // A scripted failure wins over the alias check, so it is returned even for an unknown name.
    if (script_.open_database_result != engine::code::Ok)
        return script_.open_database_result;
    // An empty name skips the alias check, so a database can be opened by directory alone.
    if (!name.empty() && script_.aliases.count(Upper(name)) == 0)
        return engine::code::UnknownAlias;
    *database = engine::DatabaseHandle{script_.next_handle++};
    return engine::code::Ok;
}

// The checks run in a fixed order, and the first that fails decides the code: missing table,
// scripted result, write access, password. A protected table in a read-only file therefore reports
// NoWriteAccess when opened for writing.
engine::Result ScriptedEngine::OpenTable(const engine::OpenTableArgs& args, engine::CursorHandle* cursor) {
    // The full arguments are kept for failed opens too.
    script_.opens.push_back(args);
    script_.log.push_back("OpenTable " + args.table_name +
                          " mode=" + std::to_string(static_cast<int>(args.open_mode)));
    *cursor = engine::CursorHandle::Null;
    auto it = script_.tables.find(args.table_name);
    if (it == script_.tables.end())
        return engine::code::TableNotFound;
    Script::Table& table = it->second;
    if (table.open_result != engine::code::Ok)
        return table.open_result;
    if (table.read_only_file && args.open_mode == engine::OpenMode::ReadWrite)
        return engine::code::NoWriteAccess;
    // The table opens only if its password is among those AddPassword has stored and
    // RemovePassword has not taken out.
    if (table.password && script_.passwords.count(*table.password) == 0)
        return engine::code::PasswordRequired;
    // This case reports success yet leaves the cursor null, so a caller can be tested for checking
    // both.
    if (table.no_cursor)
        return engine::code::Ok;
    // Databases and cursors draw from the same counter: if it stands at 10, a database gets 10 and
    // the next cursor 11.
    std::uint32_t handle = script_.next_handle++;
    script_.cursors[handle] = args.table_name;
    *cursor = engine::CursorHandle{handle};
    return engine::code::Ok;
}

// The log shows that a password was added but not which. A length equal to max_password is still
// accepted: with a limit of 15, 15 characters pass and 16 fail.
engine::Result ScriptedEngine::AddPassword(std::string_view password) {
    script_.log.push_back("AddPassword");
    if (password.empty())
        return engine::code::InvalidParameter;
    if (password.size() > script_.max_password)
        return engine::code::PasswordTooLong;
    script_.passwords.insert(std::string(password));
    return engine::code::Ok;
}

engine::Result ScriptedEngine::RemovePassword(std::optional<std::string_view> password) {
    // No value means all passwords, which differs from a value that is an empty string.
    if (!password) {
        script_.log.push_back("RemovePassword all");
        script_.passwords.clear();
        return engine::code::Ok;
    }
    script_.log.push_back("RemovePassword one");
    auto it = script_.passwords.find(std::string(*password));
    // Removing a password that was never added still returns Ok. Cursors already open are not
    // affected.
    if (it != script_.passwords.end())
        script_.passwords.erase(it);
    return engine::code::Ok;
}

// Finds the table through the name stored at opening, not through a copy, so a change to the
// script's table shows in the next count. The result is null for a handle that is not open.
Script::Table* ScriptedEngine::TableOf(engine::CursorHandle cursor) {
    auto it = script_.cursors.find(static_cast<std::uint32_t>(cursor));
    return it == script_.cursors.end() ? nullptr : &script_.tables[it->second];
}

engine::Result ScriptedEngine::GetExactRecordCount(engine::CursorHandle cursor, std::int32_t* count) {
    // Counted before the handle is checked, so calls that fail are included. On failure `count` is
    // left unchanged.
    ++script_.exact_counts;
    Script::Table* table = TableOf(cursor);
    if (table == nullptr)
        return engine::code::InvalidHandle;
    if (table->exact_result != engine::code::Ok)
        return table->exact_result;
    *count = table->records;
    return engine::code::Ok;
}

// Works like the exact count, but the script may give it a different answer: with records 10 and
// plain_records 12 this returns 12 and the exact count 10. Without plain_records both agree.
engine::Result ScriptedEngine::GetRecordCount(engine::CursorHandle cursor, std::int32_t* count) {
    ++script_.plain_counts;
    Script::Table* table = TableOf(cursor);
    if (table == nullptr)
        return engine::code::InvalidHandle;
    if (table->plain_result != engine::code::Ok)
        return table->plain_result;
    *count = table->plain_records.value_or(table->records);
    return engine::code::Ok;
}

engine::Result ScriptedEngine::CloseCursor(engine::CursorHandle* cursor) {
    // The lookup comes before the caller's handle is set to null, which happens whether or not the
    // cursor was open. Closing the same variable again thus gives InvalidHandle.
    auto it = script_.cursors.find(static_cast<std::uint32_t>(*cursor));
    *cursor = engine::CursorHandle::Null;
    if (it == script_.cursors.end())
        return engine::code::InvalidHandle;
    // The name is logged before the erase, which invalidates `it`.
    script_.log.push_back("CloseCursor " + it->second);
    script_.cursors.erase(it);
    return engine::code::Ok;
}

engine::Result ScriptedEngine::CloseDatabase(engine::DatabaseHandle* database) {
    // Closing a null database is a success that leaves no log line, unlike a null cursor. Open
    // databases are not tracked, so any other handle is accepted.
    if (*database == engine::DatabaseHandle::Null)
        return engine::code::Ok;
    script_.log.push_back("CloseDatabase");
    *database = engine::DatabaseHandle::Null;
    return engine::code::Ok;
}

// A code without a scripted text gives an empty string and still returns Ok.
engine::Result ScriptedEngine::GetErrorText(engine::Result code, std::string* text) {
    auto it = script_.texts.find(code);
    *text = it == script_.texts.end() ? std::string() : it->second;
    return engine::code::Ok;
}

// Entries are numbered from 1, and the return value is the entry's own code. With two entries, 1
// and 2 return theirs, while 0 or 3 returns Ok and leaves `entry` untouched, so a caller can read
// upward until it gets Ok.
engine::Result ScriptedEngine::GetErrorEntry(int number, engine::ErrorEntry* entry) {
    if (number < 1 || static_cast<std::size_t>(number) > script_.stack.size())
        return engine::code::Ok;
    *entry = script_.stack[static_cast<std::size_t>(number) - 1];
    return entry->code;
}

} // namespace tables::test
