/*
 * Owns the cursors open on one driver database and finds or closes them by handle.
 */
#include "Database.h"

#include <algorithm>

namespace engine {

Database::Database(DatabaseHandle handle, OpenMode mode, std::unique_ptr<DriverDatabase> database)
    : handle_(handle), mode_(mode), database_(std::move(database)) {}

Database::~Database() {
    // A vector does not promise an order of destruction, so popping makes cursors opened 1, 2, 3
    // close 3, 2, 1; database_ goes after this body.
    while (!cursors_.empty()) {
        cursors_.pop_back();
    }
}

void Database::AddCursor(CursorHandle handle, std::unique_ptr<DriverCursor> table) {
    cursors_.push_back(std::make_unique<Cursor>(Cursor{handle, std::move(table)}));
}

DriverCursor* Database::FindCursor(CursorHandle handle) const {
    const auto found = std::find_if(cursors_.begin(), cursors_.end(),
                                    [&](const auto& cursor) { return cursor->handle == handle; });
    return found == cursors_.end() ? nullptr : (*found)->table.get();
}

// False means that no cursor had this handle.
bool Database::CloseCursor(CursorHandle handle) {
    return std::erase_if(cursors_, [&](const auto& cursor) { return cursor->handle == handle; }) > 0;
}

} // namespace engine
