#pragma once

#include "engine/Engine.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tables::test {

// What a scripted engine does, and what was done to it. The script outlives the
// engine objects made from it, so a test can read the log after the session ended.
struct Script {
    struct Table {
        engine::Result open_result = engine::code::Ok; // returned instead of opening
        bool read_only_file = false;                   // read-write opens give NoWriteAccess
        std::optional<std::string> password;           // protected by this password
        bool no_cursor = false;                        // success without a cursor
        std::int32_t records = 0;
        engine::Result exact_result = engine::code::Ok;
        engine::Result plain_result = engine::code::Ok;
        std::optional<std::int32_t> plain_records; // what the plain count gives, when not `records`
    };

    // Behaviour.
    engine::Result start_result = engine::code::Ok;
    engine::Result session_result = engine::code::Ok;
    engine::Result open_database_result = engine::code::Ok;
    std::map<std::string, engine::AliasDescription> aliases{{"VORN2002", {"Vorn2002", {{"PATH", "/data"}}}}};
    std::map<std::string, Table> tables;
    std::map<engine::Result, std::string> texts;
    std::vector<engine::ErrorEntry> stack; // what GetErrorEntry reports
    std::size_t max_password = 255;        // longer passwords are refused

    // Record of the calls, one line each, e.g. "OpenTable TakipData.DB mode=0".
    std::vector<std::string> log;
    int starts = 0;
    int exits = 0;
    int exact_counts = 0;
    int plain_counts = 0;
    std::string database_user_name; // the user name given to the last OpenDatabase
    std::string database_password;  // the password given to the last OpenDatabase
    std::vector<engine::OpenTableArgs> opens;
    std::multiset<std::string> passwords;
    std::map<std::uint32_t, std::string> cursors; // open cursors and their tables
    std::uint32_t next_handle = 1;

    // The log lines that start with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const;
};

class ScriptedEngine : public engine::Engine {
public:
    explicit ScriptedEngine(Script& script) : script_(script) {}

    engine::Result Start(std::uint16_t version, const engine::Environment& environment) override;
    engine::Result Exit() override;
    engine::Result GetCurrentSession(engine::SessionHandle* session) override;
    engine::Result GetAliasDescription(std::string_view name, engine::AliasDescription* description) override;
    engine::Result OpenDatabase(std::string_view name, std::string_view directory, engine::OpenMode open_mode,
                                engine::ShareMode share_mode, std::string_view user_name,
                                std::string_view password, engine::DatabaseHandle* database) override;
    engine::Result OpenTable(const engine::OpenTableArgs& args, engine::CursorHandle* cursor) override;
    engine::Result AddPassword(std::string_view password) override;
    engine::Result RemovePassword(std::optional<std::string_view> password) override;
    engine::Result GetExactRecordCount(engine::CursorHandle cursor, std::int32_t* count) override;
    engine::Result GetRecordCount(engine::CursorHandle cursor, std::int32_t* count) override;
    engine::Result CloseCursor(engine::CursorHandle* cursor) override;
    engine::Result CloseDatabase(engine::DatabaseHandle* database) override;
    engine::Result GetErrorText(engine::Result code, std::string* text) override;
    engine::Result GetErrorEntry(int number, engine::ErrorEntry* entry) override;

private:
    Script::Table* TableOf(engine::CursorHandle cursor);

    Script& script_;
};

} // namespace tables::test
