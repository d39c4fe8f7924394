#include "odbc/OdbcRows.h"

#include "ErrorStack.h"
#include "odbc/OdbcConnection.h"

#include <array>
#include <charconv>

namespace engine {

Result OdbcRows::Wrong(std::string_view what) {
    errors_.Raise(code::ServerRejected, 0, "the ODBC driver's answer is not what was asked for");
    return errors_.Add(code::ServerRejected, 0, what);
}

Result OdbcRows::Expect(int columns) {
    SQLSMALLINT found = 0;
    if (const Result result =
            connection_.Check(connection_.Odbc().num_result_cols(statement_.Get(), &found), statement_,
                              code::ServerRejected, "reading the answer", errors_);
        result != code::Ok) {
        return result;
    }
    if (found < columns) {
        return Wrong(std::to_string(found) + " columns where " + std::to_string(columns) + " were expected");
    }
    return code::Ok;
}

Result OdbcRows::Next(bool* row) {
    const SQLRETURN returned = connection_.Odbc().fetch(statement_.Get());
    *row = returned != SQL_NO_DATA;
    if (returned == SQL_NO_DATA) {
        return code::Ok;
    }
    return connection_.Check(returned, statement_, code::ServerRejected, "reading the answer", errors_);
}

Result OdbcRows::Text(int column, std::optional<std::string>* text, bool* cut) {
    std::array<char, MaxCell + 1> buffer{};
    SQLLEN size = 0;
    const SQLRETURN returned =
        connection_.Odbc().get_data(statement_.Get(), static_cast<SQLUSMALLINT>(column), SQL_C_CHAR,
                                    buffer.data(), static_cast<SQLLEN>(buffer.size()), &size);
    if (const Result result =
            connection_.Check(returned, statement_, code::ServerRejected, "reading the answer", errors_);
        result != code::Ok) {
        return result;
    }
    if (size == SQL_NULL_DATA) {
        text->reset();
        return code::Ok;
    }
    // The length the driver reports is not trusted: the text ends at its zero byte or at
    // the buffer's end, and it was cut when the driver said there was more.
    std::size_t length = 0;
    while (length < MaxCell && buffer[length] != '\0') {
        ++length;
    }
    if (cut != nullptr) {
        *cut = returned == SQL_SUCCESS_WITH_INFO || size == SQL_NO_TOTAL ||
               (size > 0 && static_cast<std::size_t>(size) > MaxCell);
    }
    *text = std::string(buffer.data(), length);
    return code::Ok;
}

Result OdbcRows::Count(int column, std::int64_t* count) {
    std::optional<std::string> text;
    bool cut = false;
    if (const Result result = Text(column, &text, &cut); result != code::Ok) {
        return result;
    }
    if (!text) {
        return Wrong("a null where a count was expected");
    }
    if (cut) {
        return Wrong("a count longer than any number");
    }
    return Count(*text, count);
}

Result OdbcRows::Count(const std::string& text, std::int64_t* count) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::int64_t number = -1;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (text.empty() || error != std::errc() || stop != end || number < 0) {
        return Wrong("\"" + text.substr(0, 40) + "\" where a count was expected");
    }
    *count = number;
    return code::Ok;
}

Result OdbcRows::End() {
    bool row = false;
    if (const Result result = Next(&row); result != code::Ok) {
        return result;
    }
    return row ? Wrong("more rows than the one expected") : code::Ok;
}

} // namespace engine
