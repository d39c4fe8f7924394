#pragma once

#include "EngineHandle.h"
#include "forms/TComponent.h"

#include <cstdint>
#include <string>

namespace tables {

class TDatabase;
class TSession;

// How the engine reads a table: ttDefault follows the extension of TableName.
enum class TTableType { ttDefault, ttParadox, ttDBase, ttASCII };

// A table of a database, opened through the engine session to count its records.
// Closed until Open completes; closed again when destroyed or when its session ends.
class TTable : public forms::TComponent {
public:
    explicit TTable(forms::TComponent* owner = nullptr);
    ~TTable() override;

    // As a design knows it: DatabaseName, TableName, SessionName, TableType,
    // Exclusive, ReadOnly and Active (which opens the table as the design is read).
    static const forms::ClassInfo& StaticClass();
    const forms::ClassInfo& Class() const override { return StaticClass(); }

    // The settings below can only change while the table is closed; on an open
    // table they raise EDatabaseError.
    const std::string& DatabaseName() const { return database_name_; }
    void SetDatabaseName(std::string name);
    const std::string& TableName() const { return table_name_; }
    void SetTableName(std::string name);
    const std::string& SessionName() const { return session_name_; }
    void SetSessionName(std::string name);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive);
    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only);
    TTableType TableType() const { return table_type_; }
    void SetTableType(TTableType type);

    // Open, and only while no open is under way.
    bool Active() const { return static_cast<bool>(cursor_); }
    void SetActive(bool active);

    // Opens the table, starting the session and connecting its database as needed.
    // Does nothing when it is open. On failure it raises and the table stays closed.
    void Open();

    // Closes the cursor and unregisters from the database. Never raises.
    void Close() noexcept;

    // The number of records now, exact if the engine can, else as the table's header
    // states it, else -1. Raises EDatabaseError on a closed table, and EDBEngineError
    // once for a login the server refused (TDatabase::Counted).
    std::int32_t RecordCount() const;

    // The engine driver for TableType and the extension of TableName.
    std::string DriverName() const;

    // The session that SessionName names; raises EDatabaseError for an unknown name.
    TSession& Session() const;

private:
    void CheckClosed() const;
    EngineCursor OpenCursor(TSession& session, TDatabase& database);

    std::string database_name_;
    std::string table_name_;
    std::string session_name_;
    bool exclusive_ = false;
    bool read_only_ = false;
    TTableType table_type_ = TTableType::ttDefault;

    bool opening_ = false;
    TDatabase* database_ = nullptr;
    EngineCursor cursor_;
};

} // namespace tables
