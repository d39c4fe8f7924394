#include "postgres/PgTableLocation.h"

#include "ErrorStack.h"
#include "base/CaseFold.h"
#include "postgres/PgLink.h"
#include "postgres/PgRows.h"
#include "server/AnswerReader.h"
#include "server/ServerNames.h"
#include "work/DatabaseJob.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

namespace {

// The most matches the look-up asks for: enough to choose, and to name the tables of an
// ambiguous name.
constexpr int MaxMatches = 5;

// A name's length in bytes that no server's catalogue exceeds.
constexpr std::size_t MaxNameSize = 1024;

// The names go in as parameters. A table is found by the name as written ($4), then
// without its extension ($2), then by each of them case-folded ($7, $8): translate() folds
// the catalogue's names with the pairs $5 and $6, which hold every character that folds to
// a character of the folded names, so that the server's locale cannot pair other letters.
// The best kind of match comes first wherever it is, then the rest by the order of the
// search path.
constexpr const char* FindSql = R"(
SELECT c.oid, n.nspname, c.relname, c.relkind,
       CASE WHEN c.relname = $4 THEN 0 WHEN c.relname = $2 THEN 1
            WHEN pg_catalog.translate(c.relname, $5, $6) = $7 THEN 2 ELSE 3 END AS match,
       pg_catalog.array_position(s.path, n.nspname) AS rank,
       pg_catalog.has_table_privilege(c.oid, 'SELECT') AS may_select,
       c.relkind = 'p' OR c.relhassubclass AS has_parts
FROM pg_catalog.pg_class c
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN (SELECT CASE WHEN $1 = '' THEN pg_catalog.current_schemas(false)
                        ELSE ARRAY[$1]::pg_catalog.name[] END AS path) s
WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')
  AND n.nspname = ANY (s.path)
  AND pg_catalog.translate(c.relname, $5, $6) IN ($7, $8)
ORDER BY match, rank, c.relname
LIMIT $3
)";

// The folded forms of the two names and the pairs translate() folds the catalogue's names
// with. In a UTF-8 database, by Unicode (base::CaseFold); in any other, whose encoding
// may hold none of a letter's Unicode partners (the Kelvin sign of a K, say), by ASCII
// letters alone, as the names' other characters are then compared as they are.
struct Folding {
    std::string from;
    std::string to;
    std::string written;
    std::string unextended;
};

Folding FoldingOf(std::string_view written, std::string_view unextended, bool unicode) {
    Folding folding;
    if (!unicode) {
        const auto ascii = [](std::string_view name) {
            std::string folded(name);
            for (char& c : folded) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            return folded;
        };
        folding = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", ascii(written),
                   ascii(unextended)};
        return folding;
    }
    folding.written = base::CaseFold::Folded(written);
    folding.unextended = base::CaseFold::Folded(unextended);
    // The unextended name is the start of the written one: its characters are among them.
    std::u32string listed;
    std::string_view rest = folding.written;
    std::array<char32_t, base::CaseFold::MaxSources> sources{};
    char32_t c = 0;
    unsigned char byte = 0;
    while (!rest.empty()) {
        if (!base::CaseFold::Next(&rest, &c, &byte)) {
            continue;
        }
        const std::size_t count = base::CaseFold::Sources(c, sources.data(), sources.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (listed.find(sources[i]) == std::u32string::npos) {
                listed += sources[i];
                base::CaseFold::Append(sources[i], &folding.from);
                base::CaseFold::Append(c, &folding.to);
            }
        }
    }
    return folding;
}

// One row of the look-up, read and checked.
struct Match {
    PgTableLocation location;
    // 0 as written, 1 as written without the extension, 2 and 3 the same folded.
    std::int64_t closeness = 0;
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
    then(reader.Integer(row, 4, 0, 3, &match->closeness));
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
    const std::string unextended(ServerNames::Unextended(name));
    const std::string limit = std::to_string(MaxMatches);
    const Folding folding = FoldingOf(name_text, unextended, link.Utf8());
    PgRows rows;
    if (const Result result = link.Run(FindSql,
                                       {schema_text.c_str(), unextended.c_str(), limit.c_str(),
                                        name_text.c_str(), folding.from.c_str(), folding.to.c_str(),
                                        folding.written.c_str(), folding.unextended.c_str()},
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
    // Without a match as written, the best folded matches in the first schema that has
    // any must be one.
    const Match& first = matches.front();
    const auto tied = [&first](const Match& match) {
        return match.closeness == first.closeness && match.rank == first.rank;
    };
    if (first.closeness >= 2 && matches.size() > 1 && tied(matches[1])) {
        std::string named;
        for (const Match& match : matches) {
            if (tied(match)) {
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
