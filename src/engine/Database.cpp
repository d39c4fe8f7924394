#include "Database.h"

#include <algorithm>

namespace engine {

Database::Database(DatabaseHandle handle, OpenMode mode, DatabaseDirectory directory)
    : handle_(handle), mode_(mode), directory_(std::move(directory)) {}

Database::~Database() {
    while (!cursors_.empty()) {
        cursors_.pop_back();
    }
}

Cursor& Database::AddCursor(std::unique_ptr<Cursor> cursor) {
    cursors_.push_back(std::move(cursor));
    return *cursors_.back();
}

Cursor* Database::FindCursor(CursorHandle handle) const {
    const auto found = std::find_if(cursors_.begin(), cursors_.end(),
                                    [&](const auto& cursor) { return cursor->Handle() == handle; });
    return found == cursors_.end() ? nullptr : found->get();
}

bool Database::CloseCursor(CursorHandle handle) {
    return std::erase_if(cursors_, [&](const auto& cursor) { return cursor->Handle() == handle; }) > 0;
}

} // namespace engine
