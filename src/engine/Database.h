#pragma once

#include "Driver.h"
#include "Engine.h"

#include <memory>
#include <vector>

namespace engine {

// An open database as the core sees it: its handle, the driver's database and the
// tables open on it, which it owns and closes last-opened first, before the database.
class Database {
public:
    struct Cursor {
        CursorHandle handle;
        std::unique_ptr<DriverCursor> table;
    };

    Database(DatabaseHandle handle, OpenMode mode, std::unique_ptr<DriverDatabase> database);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    DatabaseHandle Handle() const { return handle_; }
    OpenMode Mode() const { return mode_; }
    DriverDatabase& Driven() { return *database_; }

    void AddCursor(CursorHandle handle, std::unique_ptr<DriverCursor> table);
    DriverCursor* FindCursor(CursorHandle handle) const;
    bool CloseCursor(CursorHandle handle);

private:
    DatabaseHandle handle_;
    OpenMode mode_;
    std::unique_ptr<DriverDatabase> database_;
    std::vector<std::unique_ptr<Cursor>> cursors_;
};

} // namespace engine
