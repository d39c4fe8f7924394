#include "postgres/ServerCursor.h"

#include "ErrorStack.h"
#include "postgres/ServerLink.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace engine {

namespace {

// The table and, for a partitioned or inherited table, every table below it, as
// count(*) counts them. Reading statistics and the catalog takes no lock on a table.
constexpr const char* StatisticsSql = R"(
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
       (SELECT pg_catalog.bool_and(p.reltuples >= 0) FROM parts p),
       c.relkind
FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = $1::pg_catalog.oid
)";

std::int64_t ReadInteger(const PGresult* rows, int column) {
    const char* text = PQgetvalue(rows, 0, column);
    std::int64_t number = 0;
    std::from_chars(text, text + std::strlen(text), number);
    return number;
}

bool ReadFlag(const PGresult* rows, int column) {
    return std::strcmp(PQgetvalue(rows, 0, column), "t") == 0;
}

// The count's type holds no more; a larger table shows as the largest count.
std::int32_t Narrow(std::int64_t rows) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rows, 0, INT32_MAX));
}

} // namespace

ServerCursor::ServerCursor(ServerLink& link, ErrorStack& errors, std::string requested,
                           TableLocation location)
    : link_(link), errors_(errors), requested_(std::move(requested)), location_(std::move(location)) {}

Result ServerCursor::Follow() {
    TableLocation found;
    const Result result = TableLocation::Find(link_, link_.Settings().Schema(), requested_, errors_, &found);
    if (result == code::TableNotFound || result == code::AmbiguousTable) {
        errors_.Raise(code::TableGone, 0, requested_);
        return errors_.Add(code::TableGone, 0, "no longer in the database");
    }
    if (result == code::Ok) {
        location_ = std::move(found);
    }
    return result;
}

Result ServerCursor::Read(Statistics* statistics) {
    for (int attempt = 0;; ++attempt) {
        PgResult rows;
        if (const Result result = link_.Run(StatisticsSql, {location_.oid.c_str()}, &rows);
            result != code::Ok) {
            return result;
        }
        const bool same = PQntuples(rows.get()) == 1 && location_.schema == PQgetvalue(rows.get(), 0, 0) &&
                          location_.name == PQgetvalue(rows.get(), 0, 1);
        if (same) {
            statistics->live = ReadInteger(rows.get(), 2);
            statistics->counted = ReadFlag(rows.get(), 3) && PQgetvalue(rows.get(), 0, 6)[0] != 'v';
            statistics->estimate = ReadInteger(rows.get(), 4);
            statistics->estimated = ReadFlag(rows.get(), 5) && PQgetvalue(rows.get(), 0, 6)[0] != 'v';
            return code::Ok;
        }
        // The table under that number is gone or renamed: the name leads elsewhere now.
        if (attempt > 0) {
            errors_.Raise(code::TableGone, 0, requested_);
            return errors_.Add(code::TableGone, 0, "changed while it was being counted");
        }
        if (const Result result = Follow(); result != code::Ok) {
            return result;
        }
    }
}

Result ServerCursor::GetExactRecordCount(std::int32_t* count) {
    Statistics statistics;
    if (const Result result = Read(&statistics); result != code::Ok) {
        return result;
    }
    const std::int64_t limit = link_.Settings().ExactCountLimit();
    if (std::max(statistics.live, statistics.estimate) > limit) {
        errors_.Raise(code::CountSkipped, 0, requested_);
        return errors_.Add(code::CountSkipped, 0, "more than " + std::to_string(limit) + " rows");
    }
    const std::string sql = "SELECT pg_catalog.count(*) FROM " + location_.Qualified();
    PgResult rows;
    const Result result = link_.Run(sql.c_str(), {}, &rows);
    const char* state = rows ? PQresultErrorField(rows.get(), PG_DIAG_SQLSTATE) : nullptr;
    if (result == code::ServerRejected && state != nullptr && std::strcmp(state, "42P01") == 0) {
        // Dropped since the statistics were read; the next count follows the name.
        errors_.Raise(code::TableGone, 0, requested_);
        return errors_.Add(code::TableGone, 0, "no longer in the database");
    }
    if (result != code::Ok) {
        return result;
    }
    const std::int64_t rows_counted = ReadInteger(rows.get(), 0);
    if (rows_counted > INT32_MAX) {
        errors_.Raise(code::CountSkipped, 0, requested_);
        return errors_.Add(code::CountSkipped, 0, "more rows than a count can hold");
    }
    *count = Narrow(rows_counted);
    return code::Ok;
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
