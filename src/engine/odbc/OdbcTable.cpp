/*
 * Counts or estimates the rows of one table through three kept statements, each going through the
 * same steps: get the handle ready, run the call under the job's deadline, check it, fetch, close
 * the cursor, then read the fetched cells. Exact and Estimate connect first and then choose
 * between Statistics and Count, while Follow looks the name up again and rebuilds the count's
 * text. All three statements fetch into the one answer_, so an answer has to be read before the
 * next fetch.
 */
#include "odbc/OdbcTable.h"

#include "ErrorStack.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcSettings.h"
#include "server/AnswerReader.h"
#include "work/DatabaseJob.h"

#include <algorithm>
#include <optional>

namespace engine {

namespace {

// A table has few indexes; an answer longer than this is not read to its end.
constexpr int MaxStatisticsRows = 1000;

// ODBC's C interface takes non-const text even for input. The pointer leads into `text` itself,
// which must therefore outlive every use the driver makes of it.
SQLCHAR* Argument(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// 42S02: the name in the statement leads nowhere now.
bool Gone(Result result, const OdbcConnection& connection) {
    return result == code::ServerRejected && connection.LastState() == "42S02";
}

} // namespace

OdbcTable::OdbcTable(OdbcConnection& connection, std::string requested, OdbcTableLocation location)
    : connection_(connection), requested_(std::move(requested)), count_(connection), statistics_(connection),
      table_rows_(connection), count_what_("the count of " + requested_),
      statistics_what_("the statistics of " + requested_) {
    Locate(std::move(location));
}

void OdbcTable::Locate(OdbcTableLocation location) {
    location_ = std::move(location);
    std::string qualified;
    // Empty text is the mark by which Count refuses the name. New text differs from what count_
    // holds as prepared, so the next count prepares it without being told of the move.
    count_sql_ =
        location_.Qualified(connection_, &qualified) ? "SELECT COUNT(*) FROM " + qualified : std::string();
}

Result OdbcTable::Follow(const JobRun& run) {
    OdbcTableLocation found;
    const Result result =
        OdbcTableLocation::Find(connection_, connection_.Settings().Schema(), requested_, run, &found);
    // After a failed look-up the old location and count text stay in use.
    if (result == code::Ok) {
        Locate(std::move(found));
    }
    return result;
}

Result OdbcTable::Statistics(const JobRun& run, std::int64_t* rows, bool* known) {
    const std::string& dbms = connection_.Dbms();
    return dbms == "MariaDB" || dbms == "MySQL" ? TableRows(run, rows, known)
                                                : CatalogueStatistics(run, rows, known);
}

Result OdbcTable::TableRows(const JobRun& run, std::int64_t* rows, bool* known) {
    *known = false;
    // The name is compared as the catalogue holds it, whatever the column's collation.
    static const std::string sql = "SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE "
                                   "TABLE_SCHEMA = ? AND TABLE_NAME = ?";
    constexpr int MaxRows = 4;
    if (const Result result = table_rows_.Prepared(sql, statistics_what_, run); result != code::Ok) {
        return result;
    }
    const OdbcHandle& statement = table_rows_.Handle();
    // The lengths are members because a bound parameter keeps their addresses, and the driver
    // reads them at execute, after the binding call has returned. They are set and bound on every
    // call, since Locate may have changed the names since the last one.
    catalog_size_ = static_cast<SQLLEN>(location_.catalog.size());
    name_size_ = static_cast<SQLLEN>(location_.name.size());
    const auto bind = [&](SQLUSMALLINT number, const std::string& value, SQLLEN* size) {
        // A column size of 0 is not valid for SQL_VARCHAR, so an empty catalog is bound with
        // column size 1 and length 0.
        return connection_.Odbc().bind_parameter(statement.Get(), number, SQL_PARAM_INPUT, SQL_C_CHAR,
                                                 SQL_VARCHAR, std::max<SQLULEN>(value.size(), 1), 0,
                                                 Argument(value), *size, size);
    };
    SQLRETURN returned = bind(1, location_.catalog, &catalog_size_);
    if (SQL_SUCCEEDED(returned)) {
        returned = bind(2, location_.name, &name_size_);
    }
    // A failed bind skips execute, and its return code goes to the same Check below.
    if (SQL_SUCCEEDED(returned)) {
        returned = connection_.Watched(statement.Get(), run.deadline,
                                       [&] { return connection_.Odbc().execute(statement.Get()); });
    }
    Result result =
        connection_.Check(returned, statement, code::ServerRejected, "the table's statistics", run.errors);
    if (result == code::Ok) {
        result = answer_.Fetch(connection_, statement, 2, MaxRows, run.errors);
    }
    // Closed on success and failure alike, and only after Check and Fetch, which work on the open
    // statement. The reader below needs only answer_.
    table_rows_.Close();
    if (result != code::Ok) {
        return result;
    }
    AnswerReader reader(answer_, statistics_what_, run.errors);
    if (const Result checked = reader.Expect(2, 0, MaxRows); checked != code::Ok) {
        return checked;
    }
    for (int row = 0; row < answer_.Rows(); ++row) {
        // The server may match names by a looser collation, so that "Orders" and "orders" both
        // come back; only the exact spelling counts.
        if (reader.IsNull(row, 0) || answer_.Text(row, 0) != location_.name) {
            continue;
        }
        bool none = false;
        // A NULL row count is no error: it leaves *known false.
        if (const Result read = reader.IntegerOrNull(row, 1, 0, INT64_MAX, rows, &none); read != code::Ok) {
            return read;
        }
        *known = !none;
    }
    return code::Ok;
}

Result OdbcTable::CatalogueStatistics(const JobRun& run, std::int64_t* rows, bool* known) {
    *known = false;
    if (const Result result = statistics_.Ready(run.errors); result != code::Ok) {
        return result;
    }
    const OdbcHandle& statement = statistics_.Handle();
    // A null pointer leaves the catalog or schema out of the search, whereas an empty string would
    // ask for tables that have none.
    const auto argument = [](std::string& text) { return text.empty() ? nullptr : Argument(text); };
    const auto size = [](const std::string& text) { return static_cast<SQLSMALLINT>(text.size()); };
    const SQLRETURN returned = connection_.Watched(statement.Get(), run.deadline, [&] {
        return connection_.Odbc().statistics(
            statement.Get(), argument(location_.catalog), size(location_.catalog), argument(location_.schema),
            size(location_.schema), Argument(location_.name), size(location_.name), SQL_INDEX_ALL, SQL_QUICK);
    });
    Result result =
        connection_.Check(returned, statement, code::ServerRejected, "the table's statistics", run.errors);
    // The standard's first eleven columns; NON_UNIQUE is the 4th, TYPE the 7th and
    // CARDINALITY the 11th.
    if (result == code::Ok) {
        result = answer_.Fetch(connection_, statement, 11, MaxStatisticsRows, run.errors);
    }
    statistics_.Close();
    if (result != code::Ok) {
        return result;
    }
    AnswerReader reader(answer_, statistics_what_, run.errors);
    if (const Result checked = reader.Expect(11, 0, MaxStatisticsRows); checked != code::Ok) {
        return checked;
    }
    std::optional<std::int64_t> table_rows;
    std::optional<std::int64_t> unique_rows;
    for (int row = 0; row < answer_.Rows(); ++row) {
        std::int64_t type = 0;
        std::int64_t non_unique = 1;
        std::int64_t cardinality = 0;
        bool no_type = false;
        bool no_flag = false;
        bool no_cardinality = false;
        // The reader counts columns from 0, so the 7th is 6 here, the 4th is 3 and the 11th is 10.
        if (const Result read = reader.IntegerOrNull(row, 6, 0, 3, &type, &no_type); read != code::Ok) {
            return read;
        }
        if (const Result read = reader.IntegerOrNull(row, 3, 0, 1, &non_unique, &no_flag); read != code::Ok) {
            return read;
        }
        if (const Result read = reader.IntegerOrNull(row, 10, 0, INT64_MAX, &cardinality, &no_cardinality);
            read != code::Ok) {
            return read;
        }
        if (no_type || no_cardinality) {
            continue;
        }
        // The flag is not looked at for the table's own row, where the standard has NON_UNIQUE
        // null.
        if (type == SQL_TABLE_STAT) {
            table_rows = cardinality;
        } else if (!no_flag && non_unique == 0) {
            // An index over two columns can be listed in two rows, say with cardinalities 10 and
            // 500; the largest, 500, comes nearest to the table's rows.
            unique_rows = std::max(unique_rows.value_or(0), cardinality);
        }
    }
    if (table_rows || unique_rows) {
        *rows = table_rows ? *table_rows : *unique_rows;
        *known = true;
    }
    return code::Ok;
}

Result OdbcTable::Count(const JobRun& run, std::int64_t* rows) {
    if (count_sql_.empty()) {
        return run.errors.Raise(code::InvalidTableName, 0, requested_);
    }
    if (const Result result = count_.Prepared(count_sql_, requested_, run); result != code::Ok) {
        // A missing table can show at prepare or only at execute, so both failures are turned into
        // TableGone.
        return Gone(result, connection_) ? code::TableGone : result;
    }
    const OdbcHandle& statement = count_.Handle();
    const SQLRETURN returned = connection_.Watched(
        statement.Get(), run.deadline, [&] { return connection_.Odbc().execute(statement.Get()); });
    Result result = connection_.Check(returned, statement, code::ServerRejected, requested_, run.errors);
    if (result == code::Ok) {
        result = answer_.Fetch(connection_, statement, 1, 1, run.errors);
    }
    count_.Close();
    if (result != code::Ok) {
        return Gone(result, connection_) ? code::TableGone : result;
    }
    AnswerReader reader(answer_, count_what_, run.errors);
    // A count is exactly one row of one column; an empty answer is an error, not 0.
    if (const Result checked = reader.Expect(1, 1, 1); checked != code::Ok) {
        return checked;
    }
    return reader.Integer(0, 0, 0, INT64_MAX, rows);
}

Result OdbcTable::Exact(std::int64_t limit, const JobRun& run, std::int64_t* rows, bool* skipped) {
    if (const Result result = connection_.Connect(run); result != code::Ok) {
        return result;
    }
    Result result = code::Ok;
    // With a limit of 1000, an estimate of 1500 skips the count and leaves the flag set, so the
    // next call asks again. A count of 300 clears it, and the next call only counts; once that
    // count gives 600, above half the limit, the estimate is asked for again.
    if (check_estimate_) {
        std::int64_t estimate = 0;
        bool known = false;
        result = Statistics(run, &estimate, &known);
        // An unknown estimate does not stop the count. *skipped is written only when the table is
        // skipped.
        if (result == code::Ok && known && estimate > limit) {
            *skipped = true;
            return code::Ok;
        }
    }
    if (result == code::Ok) {
        result = Count(run, rows);
    }
    // Asked again at once after a failure, and while the table is near the limit.
    check_estimate_ = result != code::Ok || *rows > limit / 2;
    return result;
}

Result OdbcTable::Estimate(const JobRun& run, std::int64_t* rows) {
    if (const Result result = connection_.Connect(run); result != code::Ok) {
        return result;
    }
    bool known = false;
    if (const Result result = Statistics(run, rows, &known); result != code::Ok) {
        return result;
    }
    // Exact can fall back on counting, but here a missing estimate is the failure itself.
    if (!known) {
        run.errors.Raise(code::NoEstimate, 0, requested_);
        return run.errors.Add(code::NoEstimate, 0,
                              connection_.Kind().Of() == OdbcDriverKind::Family::PostgreSql
                                  ? "psqlODBC gives no estimate of a table's rows; "
                                    "the PostgreSQL driver (TYPE = POSTGRESQL) has one"
                                  : "the ODBC driver gives no estimate of its rows");
    }
    return code::Ok;
}

} // namespace engine
