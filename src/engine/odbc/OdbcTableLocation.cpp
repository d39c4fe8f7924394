#include "odbc/OdbcTableLocation.h"

#include "ErrorStack.h"
#include "base/CaseFold.h"
#include "odbc/OdbcAnswer.h"
#include "odbc/OdbcConnection.h"
#include "server/AnswerReader.h"
#include "server/ServerNames.h"
#include "work/DatabaseJob.h"

#include <vector>

namespace engine {

namespace {

// A catalogue longer than this is not read to its end.
constexpr long MaxCatalogueRows = 1'000'000;

bool Plain(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

SQLCHAR* Argument(const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

SQLSMALLINT Size(const std::string& text) {
    return text.empty() ? 0 : static_cast<SQLSMALLINT>(text.size());
}

} // namespace

std::string OdbcTableLocation::Shown() const {
    const std::string& owner = schema.empty() ? catalog : schema;
    return owner.empty() ? name : owner + "." + name;
}

bool OdbcTableLocation::Qualified(const OdbcConnection& connection, std::string* text) const {
    std::vector<const std::string*> parts;
    if (connection.CatalogsInStatements() && !catalog.empty()) {
        parts.push_back(&catalog);
    }
    if (connection.SchemasInStatements() && !schema.empty()) {
        parts.push_back(&schema);
    }
    parts.push_back(&name);
    const std::string& quote = connection.Quote();
    text->clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = *parts[i];
        if (i > 0) {
            *text += i == 1 && parts.size() > 1 && parts[0] == &catalog ? connection.CatalogSeparator() : ".";
        }
        if (quote.empty()) {
            if (!Plain(part)) {
                return false;
            }
            *text += part;
        } else {
            *text += ServerNames::QuoteIdentifier(part, quote);
        }
    }
    return true;
}

namespace {

// One place the catalogue is asked about: a catalog and a schema, each empty for none, and
// its rank in the search path (the lower, the earlier). A name the alias gave must be the
// catalogue's own for the table; the connection's own catalog, which the driver looks in
// anyway, may be left out of its answer.
struct Place {
    std::string catalog;
    std::string schema;
    int rank = 0;
    bool catalog_named = false;
};

// A table that the catalogue listed under one of the names looked for.
struct Found {
    OdbcTableLocation location;
    int closeness = 0; // 0 as written, 1 without the extension, 2 and 3 the same folded
    int rank = 0;
};

// The most schemas of a search path that are looked through.
constexpr int MaxSearchPath = 64;

// `name` as a catalogue call's search pattern that matches `name` alone: "_" and "%" (and
// the escape itself) escaped with the driver's escape. A driver without one gets the
// name as it is, and what its pattern lets through is left out below.
std::string Pattern(std::string_view name, std::string_view escape) {
    std::string pattern;
    while (!name.empty()) {
        const bool special =
            name.front() == '_' || name.front() == '%' || (!escape.empty() && name.starts_with(escape));
        if (special && !escape.empty()) {
            pattern += escape;
        }
        const std::size_t taken = !escape.empty() && name.starts_with(escape) ? escape.size() : 1;
        pattern += name.substr(0, taken);
        name.remove_prefix(taken);
    }
    return pattern;
}

// The schemas of a PostgreSQL session's search path, in order. psqlODBC's catalogue calls
// look only in the first schema when they are given none.
Result SearchPath(OdbcConnection& connection, const JobRun& run, std::vector<std::string>* schemas) {
    OdbcHandle statement;
    if (const Result result = connection.NewStatement(&statement, run.errors); result != code::Ok) {
        return result;
    }
    std::string sql = "SELECT s.name FROM pg_catalog.unnest(pg_catalog.current_schemas(false)) "
                      "WITH ORDINALITY AS s(name, place) ORDER BY s.place";
    const SQLRETURN returned = connection.Watched(statement.Get(), run.deadline, [&] {
        return connection.Odbc().exec_direct(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()),
                                             static_cast<SQLINTEGER>(sql.size()));
    });
    if (const Result result = connection.Check(returned, statement, code::ServerRejected,
                                               "reading the search path", run.errors);
        result != code::Ok) {
        return result;
    }
    OdbcAnswer answer;
    if (const Result result = answer.Fetch(connection, statement, 1, MaxSearchPath, run.errors);
        result != code::Ok) {
        return result;
    }
    AnswerReader reader(answer, "the search path", run.errors);
    if (const Result result = reader.Expect(1, 0, MaxSearchPath); result != code::Ok) {
        return result;
    }
    for (int row = 0; row < answer.Rows(); ++row) {
        std::string schema;
        if (const Result result = reader.Text(row, 0, OdbcAnswer::MaxCell, &schema); result != code::Ok) {
            return result;
        }
        schemas->push_back(std::move(schema));
    }
    return code::Ok;
}

// Where the look-up asks: the alias's schema (on a driver without schemas, such as
// MariaDB's, whose databases are catalogs, the alias's schema is the catalog), or else
// the connection's own database, through every schema of a PostgreSQL search path.
Result Places(OdbcConnection& connection, std::string_view schema, const JobRun& run,
              std::vector<Place>* places) {
    const std::string& catalog = connection.CurrentCatalog();
    if (!schema.empty()) {
        if (!connection.SchemasInStatements() && connection.CatalogsInStatements()) {
            places->push_back({std::string(schema), {}, 1, true});
        } else {
            places->push_back({catalog, std::string(schema), 1, false});
        }
        return code::Ok;
    }
    if (connection.Dbms() != "PostgreSQL") {
        places->push_back({catalog, {}, 1, false});
        return code::Ok;
    }
    std::vector<std::string> path;
    if (const Result result = SearchPath(connection, run, &path); result != code::Ok) {
        return result;
    }
    for (std::string& each : path) {
        places->push_back({catalog, std::move(each), static_cast<int>(places->size()) + 1, false});
    }
    return code::Ok;
}

// How closely the catalogue's `listed` matches the names looked for; -1 not at all.
int Closeness(std::string_view listed, std::string_view written, std::string_view unextended) {
    if (listed == written) {
        return 0;
    }
    if (listed == unextended) {
        return 1;
    }
    if (base::CaseFold::Equal(listed, written)) {
        return 2;
    }
    if (base::CaseFold::Equal(listed, unextended)) {
        return 3;
    }
    return -1;
}

} // namespace

Result OdbcTableLocation::Find(OdbcConnection& connection, std::string_view schema, std::string_view name,
                               const JobRun& run, OdbcTableLocation* location) {
    ErrorStack& errors = run.errors;
    const std::string_view unextended = ServerNames::Unextended(name);
    std::vector<Place> places;
    if (const Result result = Places(connection, schema, run, &places); result != code::Ok) {
        return result;
    }
    const std::string all = "%";
    const std::string what = "the catalogue's tables";
    // The best matches so far: of the closest kind, in the earliest place; two are enough
    // to name an ambiguous name.
    std::vector<Found> best;
    long read = 0;
    bool row = false;
    for (const Place& place : places) {
        OdbcHandle statement;
        if (const Result result = connection.NewStatement(&statement, errors); result != code::Ok) {
            return result;
        }
        const std::string catalog = Pattern(place.catalog, connection.SearchEscape());
        const std::string schema_pattern = Pattern(place.schema, connection.SearchEscape());
        const SQLRETURN returned = connection.Watched(statement.Get(), run.deadline, [&] {
            return connection.Odbc().tables(statement.Get(), Argument(catalog), Size(catalog),
                                            Argument(schema_pattern), Size(schema_pattern), Argument(all),
                                            Size(all), nullptr, 0);
        });
        if (const Result result = connection.Check(returned, statement, code::ServerRejected,
                                                   "looking up " + std::string(name), errors);
            result != code::Ok) {
            return result;
        }
        OdbcAnswer answer;
        AnswerReader reader(answer, what, errors);
        for (; read < MaxCatalogueRows; ++read) {
            if (const Result result = answer.Next(connection, statement, 3, errors, &row);
                result != code::Ok) {
                return result;
            }
            if (!row) {
                break;
            }
            if (const Result result = reader.Expect(3, 1, 1); result != code::Ok) {
                return result;
            }
            // A null or cut name matches nothing: what was read of it is not its whole.
            if (reader.IsNull(0, 2) || answer.Text(0, 2).size() > OdbcAnswer::MaxCell) {
                continue;
            }
            const int closeness = Closeness(answer.Text(0, 2), name, unextended);
            // Below 0 when it is a better match than the best so far, 0 as good, above 0 worse.
            const int order = best.empty()                     ? -1
                              : closeness != best[0].closeness ? closeness - best[0].closeness
                                                               : place.rank - best[0].rank;
            if (closeness < 0 || order > 0 || (order == 0 && best.size() >= 2)) {
                continue;
            }
            Found found{{{}, {}, std::string(answer.Text(0, 2))}, closeness, place.rank};
            if (!reader.IsNull(0, 0)) {
                if (const Result result = reader.Text(0, 0, OdbcAnswer::MaxCell, &found.location.catalog);
                    result != code::Ok) {
                    return result;
                }
            }
            if (!reader.IsNull(0, 1)) {
                if (const Result result = reader.Text(0, 1, OdbcAnswer::MaxCell, &found.location.schema);
                    result != code::Ok) {
                    return result;
                }
            }
            // The catalog and schema are names, not patterns: whatever else a driver's
            // pattern let through ("site_1" matching siteX1) is not looked at, nor, in a
            // schema the alias named, a table listed in none.
            const bool catalog_differs = !place.catalog.empty() && found.location.catalog != place.catalog &&
                                         (place.catalog_named || !reader.IsNull(0, 0));
            const bool schema_differs = !place.schema.empty() && found.location.schema != place.schema;
            if (catalog_differs || schema_differs) {
                continue;
            }
            if (order < 0) {
                best.clear();
            }
            best.push_back(std::move(found));
        }
        if (row) {
            errors.Raise(code::ServerRejected, 0, name, ErrorStack::Keep::Start);
            return errors.Add(code::ServerRejected, 0, "the catalogue lists too many tables to look through");
        }
    }
    if (best.size() > 1) {
        errors.Raise(code::AmbiguousTable, 0, name);
        return errors.Add(code::AmbiguousTable, 0,
                          "tables " + best[0].location.Shown() + " and " + best[1].location.Shown());
    }
    if (best.empty()) {
        errors.Raise(code::TableNotFound, 0, name);
        const std::string where = !schema.empty()     ? std::string(schema)
                                  : places.size() > 1 ? std::string("the search path")
                                  : places.empty()    ? std::string()
                                                      : places[0].catalog;
        return errors.Add(code::TableNotFound, 0, where.empty() ? "in the data source" : "in " + where);
    }
    *location = std::move(best[0].location);
    return code::Ok;
}

} // namespace engine
