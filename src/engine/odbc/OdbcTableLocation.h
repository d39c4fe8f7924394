#pragma once

#include "Engine.h"

#include <chrono>
#include <string>
#include <string_view>

namespace engine {

class OdbcConnection;
struct JobRun;

// Where a table of an ODBC data source lives, as the driver's catalogue names it: its
// catalog (a MariaDB database, say) and schema, each empty where the driver has none.
struct OdbcTableLocation {
    std::string catalog;
    std::string schema;
    std::string name;

    // Finds `name` (checked by ServerNames::TableName) through the driver's catalogue
    // (SQLTables), in the alias's schema, or else in the connection's own database (on
    // PostgreSQL through every schema of the session's search path, the earlier first): as
    // written, then without its extension, then each of them by Unicode's case folding.
    // The schema and catalog are names, escaped in the catalogue's search pattern with the
    // driver's escape, and only the tables listed under them exactly are kept, whatever
    // else the catalogue sends. Ok; TableNotFound; AmbiguousTable (the entries name the
    // matches); or the driver's failure, ServerTimeout among them when the catalogue has
    // not answered by run.deadline.
    static Result Find(OdbcConnection& connection, std::string_view schema, std::string_view name,
                       const JobRun& run, OdbcTableLocation* location);

    // The name for a statement's text: each part the driver can take in a statement,
    // quoted with its own quote character, every quote inside doubled. A driver that
    // quotes nothing takes only names of letters, digits and "_"; false for any other.
    bool Qualified(const OdbcConnection& connection, std::string* text) const;

    // The name as the catalogue gave it, its schema or catalog before it, for messages.
    std::string Shown() const;
};

} // namespace engine
