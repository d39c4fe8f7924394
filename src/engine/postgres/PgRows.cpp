/*
 * Keeps an answer's cells in one flat list, row after row, so the width that Shape fixes must be
 * known before Append adds to it. Clear drops the width too, ready for another statement.
 */
#include "postgres/PgRows.h"

namespace engine {

std::string_view PgRows::Text(int row, int column) const {
    const std::optional<std::string>& cell = Cell(row, column);
    return cell ? std::string_view(*cell) : std::string_view();
}

bool PgRows::Shape(int columns) {
    if (columns_ < 0) {
        // -1 stands for no shape yet; 0 is a shape of its own.
        columns_ = columns;
    }
    return columns_ == columns;
}

bool PgRows::Append(const PgLibrary& pq, const PGresult* result, int row) {
    if (columns_ <= 0) {
        // A row without columns holds nothing; it is only counted.
        cells_.emplace_back();
        return true;
    }
    for (int column = 0; column < columns_; ++column) {
        if (pq.get_is_null(result, row, column) != 0) {
            cells_.emplace_back();
            continue;
        }
        const char* value = pq.get_value(result, row, column);
        const int length = pq.get_length(result, row, column);
        // After a refusal the row's earlier cells stay in the list, so nothing more may be
        // appended before Clear.
        if (length < 0 || static_cast<std::size_t>(length) > MaxCell) {
            return false;
        }
        cells_.emplace_back(value != nullptr ? std::string(value, static_cast<std::size_t>(length))
                                             : std::string());
    }
    return true;
}

void PgRows::Clear() {
    columns_ = -1;
    cells_.clear();
    state_.clear();
}

} // namespace engine
