#pragma once

#include "Cursor.h"
#include "DatabaseDirectory.h"
#include "Engine.h"

#include <memory>
#include <vector>

namespace engine {

// An open database: the folder of its tables and the cursors open on them, which it
// owns and closes last-opened first.
class Database {
public:
    Database(DatabaseHandle handle, OpenMode mode, DatabaseDirectory directory);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    DatabaseHandle Handle() const { return handle_; }
    OpenMode Mode() const { return mode_; }
    const DatabaseDirectory& Directory() const { return directory_; }

    Cursor& AddCursor(std::unique_ptr<Cursor> cursor);
    Cursor* FindCursor(CursorHandle handle) const;
    bool CloseCursor(CursorHandle handle);

private:
    DatabaseHandle handle_;
    OpenMode mode_;
    DatabaseDirectory directory_;
    std::vector<std::unique_ptr<Cursor>> cursors_;
};

} // namespace engine
