#include "postgres/PgTableLocation.h"

#include "ErrorStack.h"
#include "postgres/PgLink.h"
#include "postgres/PgRows.h"
#include "server/AnswerReader.h"
#include "server/ServerNames.h"
#include "work/DatabaseJob.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

// The most matches the look-up asks for: enough to choose, and to name the tables of an
// ambiguous name.
constexpr int MaxMatches = 5;

// A name's length in bytes that no server's catalogue exceeds.
constexpr std::size_t MaxNameSize = 1024;

// The names go in as parameters; only ASCII letters are folded, with translate rather
// than lower, so that the server's locale cannot pair other letters. A name as written
// comes first wherever it is, then the rest by the order of the search path.
constexpr const char* FindSql = R"(
SELECT c.oid, n.nspname, c.relname, c.relkind, c.relname = $2 AS exact,
       pg_catalog.array_position(s.path, n.nspname) AS rank,
       pg_catalog.has_table_privilege(c.oid, 'SELECT') AS may_select,
       c.relkind = 'p' OR c.relhassubclass AS has_parts
FROM pg_catalog.pg_class c
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN (SELECT CASE WHEN $1 = '' THEN pg_catalog.current_schemas(false)
                        ELSE ARRAY[$1]::pg_catalog.name[] END AS path) s
WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')
  AND n.nspname = ANY (s.path)
  AND pg_catalog.translate(c.relname, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
    = pg_catalog.translate($2, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
ORDER BY exact DESC, rank, c.relname
LIMIT $3
)";

// One row of the look-up, read and checked.
struct Match {
    PgTableLocation location;
    bool exact = false;
    std::int64_t rank = 0;
};

Result ReadMatch(AnswerReader& reader, int row, Match* match) {
    std::int64_t oid = 0;
    std::string kind;
    Result result = reader.Integer(row, 0, 1, UINT32_MAX, &oid);
    const auto then = [&result](Result next) {
        if (result == code::Ok) {
            result = next;
        }
    };
    then(reader.Text(row, 1, MaxNameSize, &match->location.schema));
    then(reader.Text(row, 2, MaxNameSize, &match->location.name));
    then(reader.Text(row, 3, 1, &kind));
    then(reader.Flag(row, 4, &match->exact));
    then(reader.Integer(row, 5, 1, INT32_MAX, &match->rank));
    then(reader.Flag(row, 6, &match->location.may_select));
    then(reader.Flag(row, 7, &match->location.has_parts));
    if (result == code::Ok) {
        match->location.oid = std::to_string(oid);
        match->location.kind = kind.empty() ? 'r' : kind.front();
    }
    return result;
}

} // namespace

std::string PgTableLocation::Qualified() const {
    return ServerNames::QuoteIdentifier(schema, "\"") + "." + ServerNames::QuoteIdentifier(name, "\"");
}

Result PgTableLocation::Find(PgLink& link, std::string_view schema, std::string_view name, const JobRun& run,
                             PgTableLocation* location) {
    ErrorStack& errors = run.errors;
    const std::string schema_text(schema);
    const std::string name_text(name);
    const std::string limit = std::to_string(MaxMatches);
    PgRows rows;
    if (const Result result = link.Run(FindSql, {schema_text.c_str(), name_text.c_str(), limit.c_str()},
                                       MaxMatches, &rows, run);
        result != code::Ok) {
        return result;
    }
    const std::string what = "the look-up of table " + name_text;
    AnswerReader reader(rows, what, errors);
    if (const Result result = reader.Expect(8, 0, MaxMatches); result != code::Ok) {
        return result;
    }
    if (rows.Rows() == 0) {
        errors.Raise(code::TableNotFound, 0, name);
        return errors.Add(code::TableNotFound, 0,
                          schema.empty() ? "in the search path" : "in schema " + schema_text);
    }
    std::vector<Match> matches(static_cast<std::size_t>(rows.Rows()));
    for (int row = 0; row < rows.Rows(); ++row) {
        if (const Result result = ReadMatch(reader, row, &matches[static_cast<std::size_t>(row)]);
            result != code::Ok) {
            return result;
        }
    }
    // Without a match as written, the matches in the first schema that has any must be one.
    const Match& first = matches.front();
    if (!first.exact && matches.size() > 1 && matches[1].rank == first.rank) {
        std::string named;
        for (const Match& match : matches) {
            if (match.rank == first.rank) {
                named += (named.empty() ? "" : ", ") + match.location.schema + "." + match.location.name;
            }
        }
        errors.Raise(code::AmbiguousTable, 0, name);
        return errors.Add(code::AmbiguousTable, 0, "matching tables: " + named, ErrorStack::Keep::Start);
    }
    *location = first.location;
    return code::Ok;
}

} // namespace engine
