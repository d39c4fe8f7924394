#pragma once

#include "Engine.h"
#include "odbc/OdbcHandle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class OdbcConnection;

// The checked reader of what a statement answered: the number of columns checked before
// any is read, one row at a time, each cell read as text into a bounded buffer, nulls
// told apart, numbers parsed strictly. Whatever does not fit what was asked for is a
// failure (ServerRejected) whose text says what the driver sent.
class OdbcRows {
public:
    // Cells are read up to this many bytes; a longer one is marked as cut.
    static constexpr std::size_t MaxCell = 512;

    OdbcRows(OdbcConnection& connection, const OdbcHandle& statement, ErrorStack& errors)
        : connection_(connection), statement_(statement), errors_(errors) {}

    // Ok when the answer has at least `columns` columns.
    Result Expect(int columns);

    // Moves to the next row: Ok and `*row` true, or Ok and false past the last one.
    Result Next(bool* row);

    // One cell of the current row (columns from 1): its text, or nullopt for a null.
    // `*cut` tells whether the text was longer than MaxCell.
    Result Text(int column, std::optional<std::string>* text, bool* cut = nullptr);

    // One cell that must be a whole number of at least 0 written in decimal, not null.
    Result Count(int column, std::int64_t* count);

    // The same for a cell already read as text.
    Result Count(const std::string& text, std::int64_t* count);

    // Ok when no row is left: an answer of one row that sent more is not what was asked.
    Result End();

private:
    Result Wrong(std::string_view what);

    OdbcConnection& connection_;
    const OdbcHandle& statement_;
    ErrorStack& errors_;
};

} // namespace engine
