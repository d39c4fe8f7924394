#include "odbc/OdbcTableLocation.h"

#include "ErrorStack.h"
#include "TextCase.h"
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

Result OdbcTableLocation::Find(OdbcConnection& connection, std::string_view schema, std::string_view name,
                               const JobRun& run, OdbcTableLocation* location) {
    ErrorStack& errors = run.errors;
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
    const SQLRETURN returned = connection.Watched(statement.Get(), run.deadline, [&] {
        return connection.Odbc().tables(statement.Get(), Argument(catalog_argument), Size(catalog_argument),
                                        Argument(schema_argument), Size(schema_argument), Argument(all),
                                        Size(all), nullptr, 0);
    });
    if (const Result result = connection.Check(returned, statement, code::ServerRejected,
                                               "looking up " + std::string(name), errors);
        result != code::Ok) {
        return result;
    }
    const std::string what = "the catalogue's tables";
    OdbcAnswer answer;
    AnswerReader reader(answer, what, errors);
    std::vector<OdbcTableLocation> exact;
    std::vector<OdbcTableLocation> folded;
    bool row = false;
    for (long read = 0; read < MaxCatalogueRows; ++read) {
        if (const Result result = answer.Next(connection, statement, 3, errors, &row); result != code::Ok) {
            return result;
        }
        if (!row) {
            break;
        }
        if (const Result result = reader.Expect(3, 1, 1); result != code::Ok) {
            return result;
        }
        // A null or cut name matches nothing: what was read of it is not its whole.
        if (reader.IsNull(0, 2) || answer.Text(0, 2).size() > OdbcAnswer::MaxCell ||
            !TextCase::Equal(answer.Text(0, 2), name)) {
            continue;
        }
        const std::string found_name(answer.Text(0, 2));
        std::vector<OdbcTableLocation>& matches = found_name == name ? exact : folded;
        if (matches.size() >= 2) {
            continue;
        }
        OdbcTableLocation found{{}, {}, found_name};
        if (!reader.IsNull(0, 0)) {
            if (const Result result = reader.Text(0, 0, OdbcAnswer::MaxCell, &found.catalog);
                result != code::Ok) {
                return result;
            }
        }
        if (!reader.IsNull(0, 1)) {
            if (const Result result = reader.Text(0, 1, OdbcAnswer::MaxCell, &found.schema);
                result != code::Ok) {
                return result;
            }
        }
        matches.push_back(std::move(found));
    }
    if (row) {
        errors.Raise(code::ServerRejected, 0, name, ErrorStack::Keep::Start);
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
