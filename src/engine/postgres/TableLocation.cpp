#include "postgres/TableLocation.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "postgres/ClientLibrary.h"
#include "postgres/ServerLink.h"

#include <cstring>

namespace engine {

namespace {

// The names go in as parameters; only ASCII letters are folded, with translate rather
// than lower, so that the server's locale cannot pair other letters.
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
ORDER BY rank, c.relname
)";

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

} // namespace

std::string_view TableLocation::ServerName(std::string_view name) {
    if (name.size() >= 3 && TextCase::Equal(name.substr(name.size() - 3), ".DB")) {
        name.remove_suffix(3);
    }
    return name;
}

std::string TableLocation::Qualified() const {
    return QuoteIdentifier(schema) + "." + QuoteIdentifier(name);
}

Result TableLocation::Find(ServerLink& link, std::string_view schema, std::string_view name,
                           ErrorStack& errors, TableLocation* location) {
    const std::string schema_text(schema);
    const std::string name_text(name);
    PgResult rows;
    if (const Result result = link.Run(FindSql, {schema_text.c_str(), name_text.c_str()}, &rows);
        result != code::Ok) {
        return result;
    }
    const int count = Libpq().ntuples(rows.get());
    const auto is_exact = [&](int row) {
        return std::strcmp(Libpq().get_value(rows.get(), row, 4), "t") == 0;
    };
    int chosen = -1;
    for (int row = 0; row < count && chosen < 0; ++row) {
        if (is_exact(row)) {
            chosen = row;
        }
    }
    if (chosen < 0 && count > 0) {
        // Rows come by schema in the order of the search path; matches within the first
        // schema that has any must be unique.
        const std::string_view first_rank = Libpq().get_value(rows.get(), 0, 5);
        if (count > 1 && first_rank == Libpq().get_value(rows.get(), 1, 5)) {
            errors.Raise(code::AmbiguousTable, 0, name);
            return errors.Add(code::AmbiguousTable, 0,
                              std::string(Libpq().get_value(rows.get(), 0, 2)) + ", " +
                                  Libpq().get_value(rows.get(), 1, 2));
        }
        chosen = 0;
    }
    if (chosen < 0) {
        errors.Raise(code::TableNotFound, 0, name);
        return errors.Add(code::TableNotFound, 0,
                          schema.empty() ? "in the search path" : "in schema " + schema_text);
    }
    location->oid = Libpq().get_value(rows.get(), chosen, 0);
    location->schema = Libpq().get_value(rows.get(), chosen, 1);
    location->name = Libpq().get_value(rows.get(), chosen, 2);
    location->kind = Libpq().get_value(rows.get(), chosen, 3)[0];
    location->may_select = std::strcmp(Libpq().get_value(rows.get(), chosen, 6), "t") == 0;
    location->has_parts = std::strcmp(Libpq().get_value(rows.get(), chosen, 7), "t") == 0;
    return code::Ok;
}

} // namespace engine
