#pragma once

#include "EngineHandle.h"
#include "engine/CountOutcome.h"

#include <string>
#include <vector>

namespace tables {

class TSession;
class TTable;

// The database that serves one database name within a session: one engine
// connection shared by every table of that name. The session makes a temporary one
// for a name that no design declares, and owns it.
class TDatabase {
public:
    TDatabase(TSession& session, std::string name, bool temporary);
    ~TDatabase();

    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;
    TDatabase(TDatabase&&) = delete;
    TDatabase& operator=(TDatabase&&) = delete;

    const std::string& DatabaseName() const { return name_; }
    bool Temporary() const { return temporary_; }
    TSession& Session() const { return session_; }

    // The connection stays open when the last table closes; it ends with the session.
    bool KeepConnection() const { return true; }
    bool LoginPrompt() const { return true; }

    bool Connected() const { return static_cast<bool>(connection_); }
    engine::DatabaseHandle Handle() const { return connection_.Get(); }

    // Connects: asks for a login when the alias wants a user name, opens a name with
    // ":", "\" or "/" as a directory and any other name as an alias. Raises
    // EDatabaseError when the login is cancelled, EDBEngineError when the engine fails.
    void Open();

    // Closes the tables still open on it, last registered first, then the connection.
    void Close() noexcept;

    // Hears how a count of one of its tables came out. A login that the server refused
    // when the connection had to be made again is raised once, as EDBEngineError, by the
    // first count that meets it after counts that went well, so that it is shown in one
    // error box rather than on every tick or not at all; the counts that follow give -1,
    // as for any count that fails, until the server takes the login again.
    void Counted(const engine::CountOutcome& outcome);

    void RegisterTable(TTable& table);
    void UnregisterTable(TTable& table) noexcept;
    std::size_t TableCount() const { return tables_.size(); }

private:
    TSession& session_;
    std::string name_;
    bool temporary_;
    EngineDatabase connection_;
    std::vector<TTable*> tables_;
    bool refusal_told_ = false;
};

} // namespace tables
