#pragma once

#include "Engine.h"
#include "server/Answer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ErrorStack;
class OdbcConnection;
class OdbcHandle;

// The rows of one ODBC statement's answer that the driver asked for, fetched as text, so
// that AnswerReader checks them as it checks every server's answers. Only the columns
// asked for are read (a driver may add columns of its own after the standard ones);
// fewer shows as fewer columns. No more rows are kept than were asked for and one more,
// which tells the reader that there were too many.
class OdbcAnswer final : public Answer {
public:
    // A cell is read up to this many bytes; a longer one holds one byte more, so that
    // any Text check up to MaxCell refuses it.
    static constexpr std::size_t MaxCell = 512;

    int Columns() const override { return columns_; }
    int Rows() const override { return static_cast<int>(cells_.size()) / Width(); }
    bool IsNull(int row, int column) const override { return !Cell(row, column).has_value(); }
    std::string_view Text(int row, int column) const override { return *Cell(row, column); }

    // Fetches up to `max_rows` rows and one more, of the first `columns` columns, in place
    // of what the answer held (an answer kept from one statement to the next keeps its
    // room). Ok, or the driver's failure as OdbcConnection::Check words it.
    Result Fetch(OdbcConnection& connection, const OdbcHandle& statement, int columns, int max_rows,
                 ErrorStack& errors);

    // Fetches the next row alone in place of the rows before; `*row` false past the last.
    Result Next(OdbcConnection& connection, const OdbcHandle& statement, int columns, ErrorStack& errors,
                bool* row);

private:
    int Width() const { return columns_ > 0 ? columns_ : 1; }
    const std::optional<std::string>& Cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * Width() + column)];
    }
    Result Shape(OdbcConnection& connection, const OdbcHandle& statement, int columns, ErrorStack& errors);
    Result FetchRow(OdbcConnection& connection, const OdbcHandle& statement, ErrorStack& errors, bool* row);

    int columns_ = 0;
    bool shaped_ = false;
    std::vector<std::optional<std::string>> cells_;
};

} // namespace engine
