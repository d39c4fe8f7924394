#pragma once

#include "Engine.h"

#include <string>
#include <string_view>

namespace engine {

class PgLink;
struct JobRun;

// Where a table (or view, partitioned or foreign table) of a server database lives:
// found by the name the caller gave, in the alias's schema or along the connection's
// search path.
struct PgTableLocation {
    std::string oid;
    std::string schema;
    std::string name;
    char kind = 'r'; // pg_class.relkind
    bool may_select = false;
    bool has_parts = false; // partitions or inheriting tables, which count(*) counts too

    // Finds `name` (checked by ServerNames::TableName): as written, then without its
    // extension, then each of them by Unicode's case folding (ASCII letters alone in a
    // database that is not UTF-8). With an empty `schema`, the first schema of the search
    // path that holds the best match wins. The server is asked for the few rows that decide
    // this, and every one is checked (AnswerReader). Ok; TableNotFound; AmbiguousTable,
    // naming the matching tables and their schema; ServerAnswerInvalid; or what
    // PgLink::Run gives.
    static Result Find(PgLink& link, std::string_view schema, std::string_view name, const JobRun& run,
                       PgTableLocation* location);

    // The schema-qualified name, each part a quoted identifier, for a statement's text.
    std::string Qualified() const;
};

} // namespace engine
