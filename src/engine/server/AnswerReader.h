#pragma once

#include "Engine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Answer;
class ErrorStack;

// Reads a server's answer to one statement, checking everything before it is used: the
// number of columns and rows, that a cell that must hold a value is not null, and that a
// number is a whole number in base 10 within its range. Any surprise fails with
// ServerAnswerInvalid, and the error stack then says which statement it was and what
// the server sent that was wrong, so nothing the server sends can crash the program or
// pass for a count.
class AnswerReader {
public:
    // `what` names the statement for the error stack ("the look-up of TakipData"); it is
    // not copied, and must outlive the reader.
    AnswerReader(const Answer& answer, std::string_view what, ErrorStack& errors)
        : answer_(answer), what_(what), errors_(errors) {}

    // Exactly `columns` columns and from `min_rows` to `max_rows` rows.
    Result Expect(int columns, int min_rows, int max_rows);

    // A cell that must hold a whole number in [low, high].
    Result Integer(int row, int column, std::int64_t low, std::int64_t high, std::int64_t* value);
    // The same, where null stands for "none" and sets `is_null`.
    Result IntegerOrNull(int row, int column, std::int64_t low, std::int64_t high, std::int64_t* value,
                         bool* is_null);
    // A cell that must hold a truth value: "t" or "f" (PostgreSQL), "1" or "0" (ODBC).
    Result Flag(int row, int column, bool* value);
    // A cell that must hold text of at most `max_size` bytes without a zero byte.
    Result Text(int row, int column, std::size_t max_size, std::string* value);
    // The same as a view into the answer, valid while the answer is unchanged.
    Result Text(int row, int column, std::size_t max_size, std::string_view* value);

    bool IsNull(int row, int column) const;

private:
    // Checks that the cell exists and is not null.
    Result Present(int row, int column);
    Result Wrong(std::string_view why);
    Result WrongCell(int row, int column, std::string_view why);

    const Answer& answer_;
    std::string_view what_;
    ErrorStack& errors_;
};

} // namespace engine
