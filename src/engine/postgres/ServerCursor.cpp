#include "postgres/ServerCursor.h"

#include "ErrorStack.h"
#include "postgres/ClientLibrary.h"
#include "postgres/ServerLink.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace engine {

namespace {

// What the statistics say of one table; reading them and the catalogue takes no lock on
// the table. The table's names come along, to tell whether the number still stands for it.
constexpr ServerLink::Statement TableStatistics{"vorn_table_statistics", R"(
SELECT n.nspname, c.relname,
       pg_catalog.pg_stat_get_live_tuples(c.oid),
       pg_catalog.pg_stat_get_tuples_inserted(c.oid) > 0 OR pg_catalog.pg_stat_get_tuples_updated(c.oid) > 0
           OR pg_catalog.pg_stat_get_tuples_deleted(c.oid) > 0
           OR pg_catalog.pg_stat_get_last_vacuum_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_autovacuum_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_analyze_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_autoanalyze_time(c.oid) IS NOT NULL,
       pg_catalog.round(GREATEST(c.reltuples, 0)), c.reltuples >= 0 AND c.relkind <> 'v'
FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = $1::pg_catalog.oid
)"};

// The same summed over a table and every table below it (partitions, or tables that
// inherit from it), as count(*) counts them.
constexpr ServerLink::Statement TreeStatistics{"vorn_tree_statistics", R"(
WITH RECURSIVE tree(oid) AS (
    SELECT $1::pg_catalog.oid
    UNION ALL
    SELECT i.inhrelid FROM pg_catalog.pg_inherits i JOIN tree t ON i.inhparent = t.oid
), parts AS (
    SELECT m.oid, m.reltuples FROM pg_catalog.pg_class m JOIN tree t ON t.oid = m.oid WHERE m.relkind <> 'p'
)
SELECT n.nspname, c.relname,
       (SELECT pg_catalog.sum(pg_catalog.pg_stat_get_live_tuples(p.oid)) FROM parts p),
       (SELECT pg_catalog.bool_or(pg_catalog.pg_stat_get_tuples_inserted(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_tuples_updated(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_tuples_deleted(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_last_vacuum_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_autovacuum_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_analyze_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_autoanalyze_time(p.oid) IS NOT NULL)
        FROM parts p),
       (SELECT pg_catalog.sum(pg_catalog.round(GREATEST(p.reltuples, 0))) FROM parts p),
       (SELECT pg_catalog.bool_and(p.reltuples >= 0) FROM parts p)
FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = $1::pg_catalog.oid
)"};

// The exact count, in one round trip with the check that the number still stands for the
// table: the server counts only when its estimate allows ($2 is the limit), and gives NULL
// otherwise, without scanning. The table is named in the text as a quoted identifier.
std::string ExactCountSql(const TableLocation& location) {
    return "SELECT n.nspname, c.relname, CASE WHEN GREATEST(c.reltuples, "
           "pg_catalog.pg_stat_get_live_tuples(c.oid))"
           " > $2::pg_catalog.float8 THEN NULL ELSE (SELECT pg_catalog.count(*) FROM " +
           location.Qualified() +
           ") END FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
           " WHERE c.oid = $1::pg_catalog.oid";
}

std::int64_t ReadInteger(const PGresult* rows, int column) {
    const char* text = Libpq().get_value(rows, 0, column);
    std::int64_t number = 0;
    std::from_chars(text, text + std::strlen(text), number);
    return number;
}

bool ReadFlag(const PGresult* rows, int column) {
    return std::strcmp(Libpq().get_value(rows, 0, column), "t") == 0;
}

bool HasState(const PgResult& rows, const char* state) {
    const char* found = rows ? Libpq().result_error_field(rows.get(), PG_DIAG_SQLSTATE) : nullptr;
    return found != nullptr && std::strcmp(found, state) == 0;
}

// The count's type holds no more; a larger table shows as the largest count.
std::int32_t Narrow(std::int64_t rows) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rows, 0, INT32_MAX));
}

} // namespace

ServerCursor::ServerCursor(ServerLink& link, ErrorStack& errors, std::string requested,
                           TableLocation location)
    : link_(link), errors_(errors), requested_(std::move(requested)), location_(std::move(location)) {}

bool ServerCursor::StandsFor(const PGresult* rows) const {
    return Libpq().ntuples(rows) == 1 && location_.schema == Libpq().get_value(rows, 0, 0) &&
           location_.name == Libpq().get_value(rows, 0, 1);
}

Result ServerCursor::Gone(std::string_view why) {
    errors_.Raise(code::TableGone, 0, requested_);
    return errors_.Add(code::TableGone, 0, why);
}

Result ServerCursor::Follow() {
    TableLocation found;
    const Result result = TableLocation::Find(link_, link_.Settings().Schema(), requested_, errors_, &found);
    if (result == code::TableNotFound || result == code::AmbiguousTable) {
        return Gone("no longer in the database");
    }
    if (result == code::Ok) {
        location_ = std::move(found);
    }
    return result;
}

Result ServerCursor::Read(Statistics* statistics) {
    for (int attempt = 0;; ++attempt) {
        PgResult rows;
        const ServerLink::Statement& statement = location_.has_parts ? TreeStatistics : TableStatistics;
        if (const Result result = link_.RunPrepared(statement, {location_.oid.c_str()}, &rows);
            result != code::Ok) {
            return result;
        }
        if (StandsFor(rows.get())) {
            statistics->live = ReadInteger(rows.get(), 2);
            statistics->counted = ReadFlag(rows.get(), 3) && location_.kind != 'v';
            statistics->estimate = ReadInteger(rows.get(), 4);
            statistics->estimated = ReadFlag(rows.get(), 5) && location_.kind != 'v';
            return code::Ok;
        }
        // The table under that number is gone or renamed: the name leads elsewhere now.
        if (attempt > 0) {
            return Gone("changed while it was being counted");
        }
        if (const Result result = Follow(); result != code::Ok) {
            return result;
        }
    }
}

Result ServerCursor::GetExactRecordCount(std::int32_t* count) {
    const std::int64_t limit = link_.Settings().ExactCountLimit();
    for (int attempt = 0;; ++attempt) {
        // A table with parts is estimated over all of them first; its own row holds none.
        std::string allowed = std::to_string(limit);
        if (location_.has_parts) {
            Statistics statistics;
            if (const Result result = Read(&statistics); result != code::Ok) {
                return result;
            }
            if (std::max(statistics.live, statistics.estimate) > limit) {
                allowed = "-1";
            } else {
                allowed = "Infinity";
            }
        }
        // Prepared under the table's number, so that a table made anew gets a statement of its own.
        const std::string sql = ExactCountSql(location_);
        const std::string name = "vorn_count_" + location_.oid;
        PgResult rows;
        const Result result = link_.RunPrepared({name, sql}, {location_.oid.c_str(), allowed.c_str()}, &rows);
        // 42P01: the name in the statement leads nowhere now.
        const bool renamed = (result == code::ServerRejected && HasState(rows, "42P01")) ||
                             (result == code::Ok && !StandsFor(rows.get()));
        if (renamed) {
            if (attempt > 0) {
                return Gone("changed while it was being counted");
            }
            if (const Result followed = Follow(); followed != code::Ok) {
                return followed;
            }
            continue;
        }
        if (result != code::Ok) {
            return result;
        }
        if (Libpq().get_is_null(rows.get(), 0, 2) != 0) {
            errors_.Raise(code::CountSkipped, 0, requested_);
            return errors_.Add(code::CountSkipped, 0, "more than " + std::to_string(limit) + " rows");
        }
        const std::int64_t counted = ReadInteger(rows.get(), 2);
        if (counted > INT32_MAX) {
            errors_.Raise(code::CountSkipped, 0, requested_);
            return errors_.Add(code::CountSkipped, 0, "more rows than a count can hold");
        }
        *count = Narrow(counted);
        return code::Ok;
    }
}

Result ServerCursor::GetRecordCount(std::int32_t* count) {
    Statistics statistics;
    if (const Result result = Read(&statistics); result != code::Ok) {
        return result;
    }
    if (statistics.counted) {
        *count = Narrow(statistics.live);
        return code::Ok;
    }
    if (statistics.estimated) {
        *count = Narrow(statistics.estimate);
        return code::Ok;
    }
    errors_.Raise(code::NoStatistics, 0, requested_);
    return errors_.Add(code::NoStatistics, 0, "the server's statistics have not counted it yet");
}

} // namespace engine
