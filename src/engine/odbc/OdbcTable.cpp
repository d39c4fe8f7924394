#include "odbc/OdbcTable.h"

#include "ErrorStack.h"
#include "odbc/OdbcAnswer.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcSettings.h"
#include "server/AnswerReader.h"

#include <algorithm>
#include <optional>

namespace engine {

namespace {

// A table has few indexes; an answer longer than this is not read to its end.
constexpr int MaxStatisticsRows = 1000;

SQLCHAR* Argument(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Runs one statement of the engine's own text.
Result Execute(OdbcConnection& connection, const OdbcHandle& statement, std::chrono::milliseconds longest,
               const std::string& sql, std::string_view context, ErrorStack& errors) {
    const SQLRETURN returned = connection.Watched(statement, longest, [&] {
        return connection.Odbc().exec_direct(statement.Get(), Argument(sql),
                                             static_cast<SQLINTEGER>(sql.size()));
    });
    return connection.Check(returned, statement, code::ServerRejected, context, errors);
}

} // namespace

Result OdbcTable::TooLarge(std::int64_t rows, ErrorStack& errors) const {
    errors.Raise(code::CountTooLarge, 0, requested_);
    return errors.Add(code::CountTooLarge, 0, std::to_string(rows) + " rows, more than a count can hold");
}

Result OdbcTable::Open(OdbcConnection& connection, std::string_view name, ErrorStack& errors,
                       OdbcTableLocation* location) {
    if (const Result result = connection.Connect(errors); result != code::Ok) {
        return result;
    }
    if (const Result result = OdbcTableLocation::Find(connection, connection.Settings().Schema(), name,
                                                      connection.OpenLimit(), errors, location);
        result != code::Ok) {
        return result;
    }
    std::string qualified;
    if (!location->Qualified(connection, &qualified)) {
        errors.Raise(code::InvalidTableName, 0, name);
        return errors.Add(code::InvalidTableName, 0, "the ODBC driver cannot quote the name");
    }
    // A catalogue may list tables that the login cannot read; the server then says why
    // in its own words. The probe reads no row.
    OdbcHandle statement;
    if (const Result result = connection.NewStatement(&statement, connection.OpenLimit(), errors);
        result != code::Ok) {
        return result;
    }
    return Execute(connection, statement, connection.OpenLimit(),
                   "SELECT 1 FROM " + qualified + " WHERE 1 = 0", name, errors);
}

Result OdbcTable::Follow(OdbcConnection& connection, ErrorStack& errors) {
    OdbcTableLocation found;
    const Result result = OdbcTableLocation::Find(connection, connection.Settings().Schema(), requested_,
                                                  connection.CountLimit(), errors, &found);
    if (result == code::TableNotFound || result == code::AmbiguousTable) {
        errors.Raise(code::TableGone, 0, requested_);
        return errors.Add(code::TableGone, 0, "no longer in the database");
    }
    if (result == code::Ok) {
        location_ = std::move(found);
    }
    return result;
}

Result OdbcTable::Estimate(OdbcConnection& connection, ErrorStack& errors, std::int64_t* rows, bool* known) {
    *known = false;
    OdbcHandle statement;
    if (const Result result = connection.NewStatement(&statement, connection.CountLimit(), errors);
        result != code::Ok) {
        return result;
    }
    const auto argument = [](std::string& text) { return text.empty() ? nullptr : Argument(text); };
    const auto size = [](const std::string& text) { return static_cast<SQLSMALLINT>(text.size()); };
    const SQLRETURN returned = connection.Watched(statement, connection.CountLimit(), [&] {
        return connection.Odbc().statistics(
            statement.Get(), argument(location_.catalog), size(location_.catalog), argument(location_.schema),
            size(location_.schema), Argument(location_.name), size(location_.name), SQL_INDEX_ALL, SQL_QUICK);
    });
    if (const Result result =
            connection.Check(returned, statement, code::ServerRejected, "the table's statistics", errors);
        result != code::Ok) {
        return result;
    }
    // The standard's first eleven columns; NON_UNIQUE is the 4th, TYPE the 7th and
    // CARDINALITY the 11th.
    OdbcAnswer answer;
    if (const Result result = answer.Fetch(connection, statement, 11, MaxStatisticsRows, errors);
        result != code::Ok) {
        return result;
    }
    AnswerReader reader(answer, statistics_what_, errors);
    if (const Result result = reader.Expect(11, 0, MaxStatisticsRows); result != code::Ok) {
        return result;
    }
    std::optional<std::int64_t> table_rows;
    std::optional<std::int64_t> unique_rows;
    for (int row = 0; row < answer.Rows(); ++row) {
        std::int64_t type = 0;
        std::int64_t non_unique = 1;
        std::int64_t cardinality = 0;
        bool no_type = false;
        bool no_flag = false;
        bool no_cardinality = false;
        if (const Result result = reader.IntegerOrNull(row, 6, 0, 3, &type, &no_type); result != code::Ok) {
            return result;
        }
        if (const Result result = reader.IntegerOrNull(row, 3, 0, 1, &non_unique, &no_flag);
            result != code::Ok) {
            return result;
        }
        if (const Result result = reader.IntegerOrNull(row, 10, 0, INT64_MAX, &cardinality, &no_cardinality);
            result != code::Ok) {
            return result;
        }
        if (no_type || no_cardinality) {
            continue;
        }
        if (type == SQL_TABLE_STAT) {
            table_rows = cardinality;
        } else if (!no_flag && non_unique == 0) {
            unique_rows = std::max(unique_rows.value_or(0), cardinality);
        }
    }
    if (table_rows || unique_rows) {
        *rows = table_rows ? *table_rows : *unique_rows;
        *known = true;
    }
    return code::Ok;
}

Result OdbcTable::ExactOnce(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count) {
    const std::int64_t limit = connection.Settings().ExactCountLimit();
    if (check_estimate_) {
        std::int64_t estimate = 0;
        bool known = false;
        if (const Result result = Estimate(connection, errors, &estimate, &known); result != code::Ok) {
            return result;
        }
        if (known && estimate > limit) {
            errors.Raise(code::CountSkipped, 0, requested_);
            return errors.Add(code::CountSkipped, 0, "more than " + std::to_string(limit) + " rows");
        }
    }
    std::string qualified;
    if (!location_.Qualified(connection, &qualified)) {
        return errors.Raise(code::InvalidTableName, 0, requested_);
    }
    OdbcHandle statement;
    if (const Result result = connection.NewStatement(&statement, connection.CountLimit(), errors);
        result != code::Ok) {
        return result;
    }
    if (const Result result = Execute(connection, statement, connection.CountLimit(),
                                      "SELECT COUNT(*) FROM " + qualified, requested_, errors);
        result != code::Ok) {
        return result;
    }
    OdbcAnswer answer;
    if (const Result result = answer.Fetch(connection, statement, 1, 1, errors); result != code::Ok) {
        return result;
    }
    AnswerReader reader(answer, count_what_, errors);
    std::int64_t counted = 0;
    if (const Result result = reader.Expect(1, 1, 1); result != code::Ok) {
        return result;
    }
    if (const Result result = reader.Integer(0, 0, 0, INT64_MAX, &counted); result != code::Ok) {
        return result;
    }
    if (counted > INT32_MAX) {
        return TooLarge(counted, errors);
    }
    check_estimate_ = counted > limit / 2;
    *count = counted;
    return code::Ok;
}

Result OdbcTable::Exact(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count) {
    for (int attempt = 0;; ++attempt) {
        if (const Result result = connection.Connect(errors); result != code::Ok) {
            return result;
        }
        const Result result = ExactOnce(connection, errors, count);
        if (result != code::Ok) {
            check_estimate_ = true;
        }
        // 42S02: the name in the statement leads nowhere now.
        const bool gone = result == code::ServerRejected && connection.LastState() == "42S02";
        if (attempt > 0 || (result != code::ServerLost && !gone)) {
            return result;
        }
        if (gone) {
            if (const Result followed = Follow(connection, errors); followed != code::Ok) {
                return followed;
            }
        }
    }
}

Result OdbcTable::Plain(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count) {
    for (int attempt = 0;; ++attempt) {
        if (const Result result = connection.Connect(errors); result != code::Ok) {
            return result;
        }
        bool known = false;
        const Result result = Estimate(connection, errors, count, &known);
        if (result == code::ServerLost && attempt == 0) {
            continue;
        }
        if (result != code::Ok) {
            return result;
        }
        if (!known) {
            errors.Raise(code::NoStatistics, 0, requested_);
            return errors.Add(code::NoStatistics, 0, "the ODBC driver gives no estimate of its rows");
        }
        if (*count > INT32_MAX) {
            return TooLarge(*count, errors);
        }
        return code::Ok;
    }
}

} // namespace engine
