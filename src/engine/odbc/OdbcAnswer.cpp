#include "odbc/OdbcAnswer.h"

#include "ErrorStack.h"
#include "odbc/OdbcConnection.h"

#include <algorithm>
#include <array>

namespace engine {

Result OdbcAnswer::Shape(OdbcConnection& connection, const OdbcHandle& statement, int columns,
                         ErrorStack& errors) {
    if (shaped_) {
        return code::Ok;
    }
    SQLSMALLINT found = 0;
    if (const Result result =
            connection.Check(connection.Odbc().num_result_cols(statement.Get(), &found), statement,
                             code::ServerAnswerInvalid, "reading the answer", errors);
        result != code::Ok) {
        return result;
    }
    columns_ = std::clamp(static_cast<int>(found), 0, columns);
    shaped_ = true;
    return code::Ok;
}

Result OdbcAnswer::FetchRow(OdbcConnection& connection, const OdbcHandle& statement, ErrorStack& errors,
                            bool* row) {
    const OdbcLibrary& odbc = connection.Odbc();
    const SQLRETURN fetched = odbc.fetch(statement.Get());
    *row = fetched != SQL_NO_DATA;
    if (!*row) {
        return code::Ok;
    }
    if (const Result result =
            connection.Check(fetched, statement, code::ServerAnswerInvalid, "reading the answer", errors);
        result != code::Ok) {
        return result;
    }
    for (int column = 0; column < columns_; ++column) {
        std::array<char, MaxCell + 1> buffer{};
        SQLLEN size = 0;
        const SQLRETURN returned =
            odbc.get_data(statement.Get(), static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, buffer.data(),
                          static_cast<SQLLEN>(buffer.size()), &size);
        if (const Result result = connection.Check(returned, statement, code::ServerAnswerInvalid,
                                                   "reading the answer", errors);
            result != code::Ok) {
            return result;
        }
        if (size == SQL_NULL_DATA) {
            cells_.emplace_back();
            continue;
        }
        // The length the driver reports is not trusted: the text ends at its zero byte or
        // at the buffer's end, and it was cut when the driver said there was more.
        const std::size_t length = std::find(buffer.begin(), buffer.end() - 1, '\0') - buffer.begin();
        const bool cut = returned == SQL_SUCCESS_WITH_INFO || size == SQL_NO_TOTAL ||
                         (size > 0 && static_cast<std::size_t>(size) > MaxCell);
        std::string text(buffer.data(), length);
        if (cut) {
            text.resize(MaxCell + 1, '.');
        }
        cells_.emplace_back(std::move(text));
    }
    return code::Ok;
}

Result OdbcAnswer::Fetch(OdbcConnection& connection, const OdbcHandle& statement, int columns, int max_rows,
                         ErrorStack& errors) {
    cells_.clear();
    shaped_ = false;
    if (const Result result = Shape(connection, statement, columns, errors); result != code::Ok) {
        return result;
    }
    bool row = true;
    for (int read = 0; row && read <= max_rows; ++read) {
        if (const Result result = FetchRow(connection, statement, errors, &row); result != code::Ok) {
            return result;
        }
    }
    return code::Ok;
}

Result OdbcAnswer::Next(OdbcConnection& connection, const OdbcHandle& statement, int columns,
                        ErrorStack& errors, bool* row) {
    cells_.clear();
    if (const Result result = Shape(connection, statement, columns, errors); result != code::Ok) {
        return result;
    }
    return FetchRow(connection, statement, errors, row);
}

} // namespace engine
