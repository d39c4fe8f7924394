#pragma once

#include "postgres/PgLibrary.h"
#include "server/Answer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The rows of one statement's answer, copied out of libpq's results as they come (one
// result a row, in single-row mode), so that no answer holds more than the few rows the
// statement asked for: PgLink stops reading past them. Read through AnswerReader.
class PgRows final : public Answer {
public:
    // A cell longer than this is refused rather than copied; no name or number a driver
    // asks for comes near it.
    static constexpr std::size_t MaxCell = 64 * 1024;

    int Columns() const override { return columns_; }
    int Rows() const override { return static_cast<int>(cells_.size() / Width()); }
    bool IsNull(int row, int column) const override { return !Cell(row, column).has_value(); }
    std::string_view Text(int row, int column) const override;

    // The SQLSTATE of a statement the server refused, empty otherwise.
    const std::string& State() const { return state_; }

    // For PgLink. Takes the shape of the first result; false when a later one differs.
    bool Shape(int columns);
    // Copies row `row` of `result`; false when a cell is longer than MaxCell.
    bool Append(const PgLibrary& pq, const PGresult* result, int row);
    void SetState(std::string state) { state_ = std::move(state); }
    void Clear();

private:
    std::size_t Width() const { return columns_ > 0 ? static_cast<std::size_t>(columns_) : 1; }
    const std::optional<std::string>& Cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row) * Width() + static_cast<std::size_t>(column)];
    }

    int columns_ = -1;
    std::vector<std::optional<std::string>> cells_;
    std::string state_;
};

} // namespace engine
