#include "postgres/PgTable.h"

#include "ErrorStack.h"
#include "postgres/PgLink.h"
#include "postgres/PgRows.h"
#include "server/AnswerReader.h"
#include "work/DatabaseJob.h"

#include <algorithm>

namespace engine {

namespace {

// What the statistics say of one table; reading them and the catalogue takes no lock on
// the table. The table's names come along, to tell whether the number still stands for it.
constexpr const char* TableStatisticsSql = R"(
SELECT n.nspname, c.relname,
       pg_catalog.pg_stat_get_live_tuples(c.oid),
       pg_catalog.pg_stat_get_tuples_inserted(c.oid) > 0 OR pg_catalog.pg_stat_get_tuples_updated(c.oid) > 0
           OR pg_catalog.pg_stat_get_tuples_deleted(c.oid) > 0
           OR pg_catalog.pg_stat_get_last_vacuum_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_autovacuum_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_analyze_time(c.oid) IS NOT NULL
           OR pg_catalog.pg_stat_get_last_autoanalyze_time(c.oid) IS NOT NULL,
       LEAST(GREATEST(c.reltuples, 0), 1e18)::pg_catalog.int8, c.reltuples >= 0 AND c.relkind <> 'v'
FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = $1::pg_catalog.oid
)";

// The same summed over a table and every table below it (partitions, or tables that
// inherit from it), as count(*) counts them.
constexpr const char* TreeStatisticsSql = R"(
WITH RECURSIVE tree(oid) AS (
    SELECT $1::pg_catalog.oid
    UNION ALL
    SELECT i.inhrelid FROM pg_catalog.pg_inherits i JOIN tree t ON i.inhparent = t.oid
), parts AS (
    SELECT m.oid, m.reltuples FROM pg_catalog.pg_class m JOIN tree t ON t.oid = m.oid WHERE m.relkind <> 'p'
)
SELECT n.nspname, c.relname,
       (SELECT COALESCE(pg_catalog.sum(pg_catalog.pg_stat_get_live_tuples(p.oid)), 0) FROM parts p),
       (SELECT COALESCE(pg_catalog.bool_or(pg_catalog.pg_stat_get_tuples_inserted(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_tuples_updated(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_tuples_deleted(p.oid) > 0
                                  OR pg_catalog.pg_stat_get_last_vacuum_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_autovacuum_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_analyze_time(p.oid) IS NOT NULL
                                  OR pg_catalog.pg_stat_get_last_autoanalyze_time(p.oid) IS NOT NULL), false)
        FROM parts p),
       (SELECT COALESCE(pg_catalog.sum(LEAST(GREATEST(p.reltuples, 0), 1e18)::pg_catalog.int8), 0) FROM parts p),
       (SELECT COALESCE(pg_catalog.bool_and(p.reltuples >= 0), false) FROM parts p)
FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = $1::pg_catalog.oid
)";

// The exact count, in one round trip with the check that the number still stands for the
// table: the server counts only when its estimate allows ($2 is the limit), and gives NULL
// otherwise, without scanning. The table is named in the text as a quoted identifier.
std::string ExactCountSql(const PgTableLocation& location) {
    return "SELECT n.nspname, c.relname, CASE WHEN GREATEST(c.reltuples, "
           "pg_catalog.pg_stat_get_live_tuples(c.oid))"
           " > $2::pg_catalog.float8 THEN NULL ELSE (SELECT pg_catalog.count(*) FROM " +
           location.Qualified() +
           ") END FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
           " WHERE c.oid = $1::pg_catalog.oid";
}

// A table name's length in bytes that no server's catalogue exceeds.
constexpr std::size_t MaxNameSize = 1024;

} // namespace

PgTable::PgTable(PgLink& link, std::string requested, PgTableLocation location)
    : link_(link), requested_(std::move(requested)), count_what_("the count of table " + requested_),
      statistics_what_("the statistics of table " + requested_) {
    Locate(std::move(location));
}

void PgTable::Locate(PgTableLocation location) {
    location_ = std::move(location);
    exact_sql_ = ExactCountSql(location_);
}

Result PgTable::StandsFor(int columns, std::string_view what, const JobRun& run, bool* stands) {
    AnswerReader reader(rows_, what, run.errors);
    *stands = false;
    if (const Result result = reader.Expect(columns, 0, 1); result != code::Ok || rows_.Rows() == 0) {
        return result;
    }
    std::string_view schema;
    std::string_view name;
    if (const Result result = reader.Text(0, 0, MaxNameSize, &schema); result != code::Ok) {
        return result;
    }
    if (const Result result = reader.Text(0, 1, MaxNameSize, &name); result != code::Ok) {
        return result;
    }
    *stands = schema == location_.schema && name == location_.name;
    return code::Ok;
}

Result PgTable::Follow(const JobRun& run) {
    PgTableLocation found;
    const Result result = PgTableLocation::Find(link_, link_.Settings().Schema(), requested_, run, &found);
    if (result == code::Ok) {
        Locate(std::move(found));
    }
    return result;
}

Result PgTable::Read(const JobRun& run, Statistics* statistics) {
    const char* sql = location_.has_parts ? TreeStatisticsSql : TableStatisticsSql;
    if (const Result result = link_.Run(sql, {location_.oid.c_str()}, 1, &rows_, run); result != code::Ok) {
        return result;
    }
    bool stands = false;
    if (const Result result = StandsFor(6, statistics_what_, run, &stands); result != code::Ok) {
        return result;
    }
    if (!stands) {
        // The table under that number is gone or renamed: the name leads elsewhere now.
        return code::TableGone;
    }
    AnswerReader reader(rows_, statistics_what_, run.errors);
    Result result = reader.Integer(0, 2, 0, INT64_MAX, &statistics->live);
    const auto then = [&result](Result next) {
        if (result == code::Ok) {
            result = next;
        }
    };
    then(reader.Flag(0, 3, &statistics->counted));
    then(reader.Integer(0, 4, 0, INT64_MAX, &statistics->estimate));
    then(reader.Flag(0, 5, &statistics->estimated));
    statistics->counted = statistics->counted && location_.kind != 'v';
    statistics->estimated = statistics->estimated && location_.kind != 'v';
    return result;
}

Result PgTable::Exact(std::int64_t limit, const JobRun& run, std::int64_t* rows, bool* skipped) {
    if (limit != limit_) {
        limit_ = limit;
        limit_text_ = std::to_string(limit);
    }
    // A table with parts is estimated over all of them first; its own row holds none.
    const char* allowed = limit_text_.c_str();
    if (location_.has_parts) {
        Statistics statistics;
        if (const Result result = Read(run, &statistics); result != code::Ok) {
            return result;
        }
        allowed = std::max(statistics.live, statistics.estimate) > limit ? "-1" : "Infinity";
    }
    const Result result = link_.Run(exact_sql_.c_str(), {location_.oid.c_str(), allowed}, 1, &rows_, run);
    // 42P01: the name in the statement leads nowhere now.
    if (result == code::ServerRejected && rows_.State() == "42P01") {
        return code::TableGone;
    }
    if (result != code::Ok) {
        return result;
    }
    bool stands = false;
    if (const Result checked = StandsFor(3, count_what_, run, &stands); checked != code::Ok) {
        return checked;
    }
    if (!stands) {
        return code::TableGone;
    }
    AnswerReader reader(rows_, count_what_, run.errors);
    return reader.IntegerOrNull(0, 2, 0, INT64_MAX, rows, skipped);
}

Result PgTable::Estimate(const JobRun& run, std::int64_t* rows) {
    Statistics statistics;
    if (const Result result = Read(run, &statistics); result != code::Ok) {
        return result;
    }
    if (statistics.counted) {
        *rows = statistics.live;
        return code::Ok;
    }
    if (statistics.estimated) {
        *rows = statistics.estimate;
        return code::Ok;
    }
    run.errors.Raise(code::NoStatistics, 0, requested_);
    return run.errors.Add(code::NoStatistics, 0, "the server's statistics have not counted it yet");
}

} // namespace engine
