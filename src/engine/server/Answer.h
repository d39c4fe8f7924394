#pragma once

#include <string_view>

namespace engine {

// One result of a statement as a server driver received it: a table of cells, each null
// or text. Each driver puts this face on its own kind of result (libpq's PGresult, an
// ODBC statement's fetched columns), so that one checker (AnswerReader) reads every
// answer of every server the same careful way. Nothing here is trusted: a server may
// send any number of columns and rows, and any bytes in a cell.
class Answer {
public:
    virtual ~Answer() = default;

    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    // Only asked for a cell inside Columns() and Rows().
    virtual bool IsNull(int row, int column) const = 0;
    // The cell's bytes; only asked for a cell that is not null.
    virtual std::string_view Text(int row, int column) const = 0;
};

} // namespace engine
