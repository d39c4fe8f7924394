#include "odbc/OdbcTableLocation.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcRows.h"

#include <optional>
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
            continue;
        }
        *text += quote;
        for (std::size_t at = 0; at < part.size(); ++at) {
            *text += part[at];
            if (part.compare(at, quote.size(), quote) == 0) {
                text->append(part, at + 1, quote.size() - 1);
                *text += quote;
                at += quote.size() - 1;
            }
        }
        *text += quote;
    }
    return true;
}

Result OdbcTableLocation::Find(OdbcConnection& connection, std::string_view schema, std::string_view name,
                               ErrorStack& errors, OdbcTableLocation* location) {
    // A driver without schemas (MariaDB, whose databases are catalogs) takes the alias's
    // schema as the catalog to look in.
    std::string catalog_argument = connection.CurrentCatalog();
    std::string schema_argument(schema);
    if (!schema.empty() && !connection.SchemasInStatements() && connection.CatalogsInStatements()) {
        catalog_argument = std::string(schema);
        schema_argument.clear();
    }
    OdbcHandle statement;
    if (const Result result = connection.NewStatement(&statement, errors); result != code::Ok) {
        return result;
    }
    const std::string all = "%";
    const SQLRETURN returned = connection.Odbc().tables(
        statement.Get(), Argument(catalog_argument), Size(catalog_argument), Argument(schema_argument),
        Size(schema_argument), Argument(all), Size(all), nullptr, 0);
    if (const Result result = connection.Check(returned, statement, code::ServerRejected,
                                               "looking up " + std::string(name), errors);
        result != code::Ok) {
        return result;
    }
    OdbcRows rows(connection, statement, errors);
    if (const Result result = rows.Expect(3); result != code::Ok) {
        return result;
    }
    std::vector<OdbcTableLocation> exact;
    std::vector<OdbcTableLocation> folded;
    bool row = false;
    for (long read = 0; read < MaxCatalogueRows; ++read) {
        if (const Result result = rows.Next(&row); result != code::Ok) {
            return result;
        }
        if (!row) {
            break;
        }
        std::optional<std::string> found_catalog;
        std::optional<std::string> found_schema;
        std::optional<std::string> found_name;
        bool cut = false;
        if (const Result result = rows.Text(3, &found_name, &cut); result != code::Ok) {
            return result;
        }
        // A cut name matches nothing: what was read of it is not its whole.
        if (!found_name || cut || !TextCase::Equal(*found_name, name)) {
            continue;
        }
        std::vector<OdbcTableLocation>& matches = *found_name == name ? exact : folded;
        if (matches.size() >= 2) {
            continue;
        }
        if (const Result result = rows.Text(1, &found_catalog); result != code::Ok) {
            return result;
        }
        if (const Result result = rows.Text(2, &found_schema); result != code::Ok) {
            return result;
        }
        matches.push_back(
            OdbcTableLocation{found_catalog.value_or(""), found_schema.value_or(""), *found_name});
    }
    if (row) {
        errors.Raise(code::ServerRejected, 0, name);
        return errors.Add(code::ServerRejected, 0, "the catalogue lists too many tables to look through");
    }
    const std::vector<OdbcTableLocation>& chosen = exact.empty() ? folded : exact;
    if (chosen.size() > 1) {
        errors.Raise(code::AmbiguousTable, 0, name);
        return errors.Add(code::AmbiguousTable, 0,
                          "tables " + chosen[0].Shown() + " and " + chosen[1].Shown());
    }
    if (chosen.empty()) {
        errors.Raise(code::TableNotFound, 0, name);
        const std::string& where = schema.empty() ? catalog_argument : std::string(schema);
        return errors.Add(code::TableNotFound, 0,
                          where.empty() ? "in the data source" : "in " + std::string(where));
    }
    *location = chosen[0];
    return code::Ok;
}

} // namespace engine
