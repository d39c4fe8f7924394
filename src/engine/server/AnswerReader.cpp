#include "server/AnswerReader.h"

#include "ErrorStack.h"
#include "base/WholeNumber.h"
#include "server/Answer.h"

namespace engine {

namespace {

// How much of a wrong cell the error stack shows; the rest says nothing more.
constexpr std::size_t ShownCell = 40;

std::string Place(int row, int column) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

std::string Rows(int count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

std::string Columns(int count) {
    return std::to_string(count) + (count == 1 ? " column" : " columns");
}

} // namespace

Result AnswerReader::Wrong(std::string_view why) {
    errors_.Raise(code::ServerAnswerInvalid, 0, what_, ErrorStack::Keep::Start);
    return errors_.Add(code::ServerAnswerInvalid, 0, why, ErrorStack::Keep::Start);
}

Result AnswerReader::WrongCell(int row, int column, std::string_view why) {
    const std::string_view text = answer_.Text(row, column);
    std::string shown = Place(row, column) + " " + std::string(why) + ": \"" +
                        std::string(text.substr(0, ShownCell)) + (text.size() > ShownCell ? "...\"" : "\"");
    return Wrong(shown);
}

Result AnswerReader::Expect(int columns, int min_rows, int max_rows) {
    const int got_columns = answer_.Columns();
    const int got_rows = answer_.Rows();
    if (got_columns != columns) {
        return Wrong("the server sent " + Columns(got_columns) + " instead of " + std::to_string(columns));
    }
    if (got_rows < min_rows || got_rows > max_rows) {
        const std::string wanted = min_rows == max_rows
                                       ? Rows(min_rows)
                                       : "from " + std::to_string(min_rows) + " to " + Rows(max_rows);
        return Wrong("the server sent " + Rows(got_rows) + " instead of " + wanted);
    }
    return code::Ok;
}

bool AnswerReader::IsNull(int row, int column) const {
    return row < 0 || column < 0 || row >= answer_.Rows() || column >= answer_.Columns() ||
           answer_.IsNull(row, column);
}

Result AnswerReader::Present(int row, int column) {
    if (row < 0 || column < 0 || row >= answer_.Rows() || column >= answer_.Columns()) {
        return Wrong("the server sent no " + Place(row, column));
    }
    if (answer_.IsNull(row, column)) {
        return Wrong(Place(row, column) + " is null, where a value is needed");
    }
    return code::Ok;
}

Result AnswerReader::Integer(int row, int column, std::int64_t low, std::int64_t high, std::int64_t* value) {
    if (const Result present = Present(row, column); present != code::Ok) {
        return present;
    }
    const std::optional<std::int64_t> number = base::ParseWholeNumber(answer_.Text(row, column), low, high);
    if (!number) {
        return WrongCell(row, column,
                         "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    *value = *number;
    return code::Ok;
}

Result AnswerReader::IntegerOrNull(int row, int column, std::int64_t low, std::int64_t high,
                                   std::int64_t* value, bool* is_null) {
    if (row >= 0 && column >= 0 && row < answer_.Rows() && column < answer_.Columns() &&
        answer_.IsNull(row, column)) {
        *is_null = true;
        return code::Ok;
    }
    *is_null = false;
    return Integer(row, column, low, high, value);
}

Result AnswerReader::Flag(int row, int column, bool* value) {
    if (const Result present = Present(row, column); present != code::Ok) {
        return present;
    }
    const std::string_view text = answer_.Text(row, column);
    if (text == "t" || text == "1") {
        *value = true;
    } else if (text == "f" || text == "0") {
        *value = false;
    } else {
        return WrongCell(row, column, "is not a truth value");
    }
    return code::Ok;
}

Result AnswerReader::Text(int row, int column, std::size_t max_size, std::string* value) {
    std::string_view text;
    const Result result = Text(row, column, max_size, &text);
    if (result == code::Ok) {
        *value = std::string(text);
    }
    return result;
}

Result AnswerReader::Text(int row, int column, std::size_t max_size, std::string_view* value) {
    if (const Result present = Present(row, column); present != code::Ok) {
        return present;
    }
    const std::string_view text = answer_.Text(row, column);
    if (text.size() > max_size) {
        return WrongCell(row, column, "is longer than " + std::to_string(max_size) + " bytes");
    }
    if (text.find('\0') != std::string_view::npos) {
        return WrongCell(row, column, "holds a zero byte");
    }
    *value = text;
    return code::Ok;
}

} // namespace engine
