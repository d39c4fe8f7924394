#include "postgres/PgTable.h"

#include "ErrorStack.h"
#include "postgres/PgLink.h"
#include "postgres/PgRows.h"
#include "server/AnswerReader.h"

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

PgTable::PgTable(PgLink& link, ErrorStack& errors, std::string requested, PgTableLocation location)
    : link_(link), errors_(errors), requested_(std::move(requested)),
      limit_text_(std::to_string(link_.Settings().ExactCountLimit())),
      count_what_("the count of table " + requested_),
      statistics_what_("the statistics of table " + requested_) {
    Locate(std::move(location));
}

void PgTable::Locate(PgTableLocation location) {
    location_ = std::move(location);
    exact_sql_ = ExactCountSql(location_);
}

Result PgTable::StandsFor(const PgRows& rows, int columns, std::string_view what, bool* stands) {
    AnswerReader reader(rows, what, errors_);
    *stands = false;
    if (const Result result = reader.Expect(columns, 0, 1); result != code::Ok || rows.Rows() == 0) {
        return result;
    }
    std::string schema;
    std::string name;
    if (const Result result = reader.Text(0, 0, MaxNameSize, &schema); result != code::Ok) {
        return result;
    }
    if (const Result result = reader.Text(0, 1, MaxNameSize, &name); result != code::Ok) {
        return result;
    }
    *stands = schema == location_.schema && name == location_.name;
    return code::Ok;
}

Result PgTable::Gone(std::string_view why) {
    errors_.Raise(code::TableGone, 0, requested_);
    return errors_.Add(code::TableGone, 0, why);
}

Result PgTable::Give(std::int64_t rows, std::int32_t* count) {
    if (rows > INT32_MAX) {
        errors_.Raise(code::CountTooLarge, 0, requested_);
        return errors_.Add(code::CountTooLarge, 0, "the server counts " + std::to_string(rows) + " rows");
    }
    *count = static_cast<std::int32_t>(rows);
    return code::Ok;
}

Result PgTable::Follow() {
    PgTableLocation found;
    const Result result =
        PgTableLocation::Find(link_, link_.Settings().Schema(), requested_, errors_, &found);
    if (result == code::TableNotFound || result == code::AmbiguousTable) {
        return Gone("no longer in the database");
    }
    if (result == code::Ok) {
        Locate(std::move(found));
    }
    return result;
}

Result PgTable::Read(Statistics* statistics) {
    const std::string_view what = statistics_what_;
    PgRows& rows = rows_;
    for (int attempt = 0;; ++attempt) {
        const char* sql = location_.has_parts ? TreeStatisticsSql : TableStatisticsSql;
        if (const Result result = link_.Run(sql, {location_.oid.c_str()}, 1, &rows); result != code::Ok) {
            return result;
        }
        bool stands = false;
        if (const Result result = StandsFor(rows, 6, what, &stands); result != code::Ok) {
            return result;
        }
        if (stands) {
            AnswerReader reader(rows, what, errors_);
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
        // The table under that number is gone or renamed: the name leads elsewhere now.
        if (attempt > 0) {
            return Gone("changed while it was being counted");
        }
        if (const Result result = Follow(); result != code::Ok) {
            return result;
        }
    }
}

Result PgTable::GetExactRecordCount(std::int32_t* count) {
    const std::int64_t limit = link_.Settings().ExactCountLimit();
    const std::string_view what = count_what_;
    for (int attempt = 0;; ++attempt) {
        // A table with parts is estimated over all of them first; its own row holds none.
        const char* allowed = limit_text_.c_str();
        if (location_.has_parts) {
            Statistics statistics;
            if (const Result result = Read(&statistics); result != code::Ok) {
                return result;
            }
            allowed = std::max(statistics.live, statistics.estimate) > limit ? "-1" : "Infinity";
        }
        PgRows& rows = rows_;
        const Result result = link_.Run(exact_sql_.c_str(), {location_.oid.c_str(), allowed}, 1, &rows);
        bool stands = false;
        if (result == code::Ok) {
            if (const Result checked = StandsFor(rows, 3, what, &stands); checked != code::Ok) {
                return checked;
            }
        }
        // 42P01: the name in the statement leads nowhere now.
        const bool renamed =
            (result == code::ServerRejected && rows.State() == "42P01") || (result == code::Ok && !stands);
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
        AnswerReader reader(rows, what, errors_);
        std::int64_t counted = 0;
        bool skipped = false;
        if (const Result read = reader.IntegerOrNull(0, 2, 0, INT64_MAX, &counted, &skipped);
            read != code::Ok) {
            return read;
        }
        if (skipped) {
            errors_.Raise(code::CountSkipped, 0, requested_);
            return errors_.Add(code::CountSkipped, 0, "more than " + std::to_string(limit) + " rows");
        }
        return Give(counted, count);
    }
}

Result PgTable::GetRecordCount(std::int32_t* count) {
    Statistics statistics;
    if (const Result result = Read(&statistics); result != code::Ok) {
        return result;
    }
    if (statistics.counted) {
        return Give(statistics.live, count);
    }
    if (statistics.estimated) {
        return Give(statistics.estimate, count);
    }
    errors_.Raise(code::NoStatistics, 0, requested_);
    return errors_.Add(code::NoStatistics, 0, "the server's statistics have not counted it yet");
}

} // namespace engine
