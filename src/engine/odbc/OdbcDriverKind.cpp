#include "odbc/OdbcDriverKind.h"

#include "TextCase.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcLibrary.h"
#include "odbc/OdbcSettings.h"

#include <array>

namespace engine {

namespace {

// The data source's or driver's name as the lists hold it: case aside, as unixODBC matches
// them.
bool SameName(const SQLCHAR* listed, SQLSMALLINT size, std::string_view name) {
    return size >= 0 &&
           TextCase::Equal(
               std::string_view(reinterpret_cast<const char*>(listed), static_cast<std::size_t>(size)), name);
}

// The driver named `name` in the driver manager's list of drivers (odbcinst.ini): the value
// of its "Driver" attribute, the library; empty when there is none.
std::string LibraryOf(const OdbcLibrary& odbc, SQLHENV environment, std::string_view name) {
    std::array<SQLCHAR, 256> description{};
    std::array<SQLCHAR, 2048> attributes{};
    SQLSMALLINT description_size = 0;
    SQLSMALLINT attributes_size = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(odbc.drivers(environment, direction, description.data(),
                                      static_cast<SQLSMALLINT>(description.size()), &description_size,
                                      attributes.data(), static_cast<SQLSMALLINT>(attributes.size()),
                                      &attributes_size))) {
        direction = SQL_FETCH_NEXT;
        if (!SameName(description.data(), description_size, name)) {
            continue;
        }
        // "key=value" pairs, each ended by a zero byte, the list by another.
        const std::size_t size = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(attributes_size, 0)), attributes.size() - 1);
        std::string_view rest(reinterpret_cast<const char*>(attributes.data()), size);
        while (!rest.empty()) {
            const std::string_view pair = rest.substr(0, rest.find('\0'));
            rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
            const std::size_t equals = pair.find('=');
            if (equals != std::string_view::npos &&
                TextCase::Equal(TextCase::Trim(pair.substr(0, equals)), "Driver")) {
                return std::string(TextCase::Trim(pair.substr(equals + 1)));
            }
        }
        return {};
    }
    return {};
}

// The driver of the data source `dsn` (odbc.ini), as its "Driver" line names it.
std::string DriverOf(const OdbcLibrary& odbc, SQLHENV environment, std::string_view dsn) {
    std::array<SQLCHAR, SQL_MAX_DSN_LENGTH + 1> name{};
    std::array<SQLCHAR, 1024> driver{};
    SQLSMALLINT name_size = 0;
    SQLSMALLINT driver_size = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(odbc.data_sources(environment, direction, name.data(),
                                           static_cast<SQLSMALLINT>(name.size()), &name_size, driver.data(),
                                           static_cast<SQLSMALLINT>(driver.size()), &driver_size))) {
        direction = SQL_FETCH_NEXT;
        if (SameName(name.data(), name_size, dsn)) {
            const std::size_t size = std::min<std::size_t>(
                static_cast<std::size_t>(std::max<SQLSMALLINT>(driver_size, 0)), driver.size() - 1);
            return std::string(reinterpret_cast<const char*>(driver.data()), size);
        }
    }
    return {};
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && TextCase::Equal(text.substr(0, start.size()), start);
}

} // namespace

OdbcDriverKind OdbcDriverKind::OfLibrary(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (StartsWith(base, "lib")) {
        base.remove_prefix(3);
    }
    if (StartsWith(base, "psqlodbc")) {
        return OdbcDriverKind(Family::PostgreSql);
    }
    if (StartsWith(base, "maodbc") || StartsWith(base, "myodbc")) {
        return OdbcDriverKind(Family::MariaDb);
    }
    if (StartsWith(base, "sqlite3odbc") || StartsWith(base, "sqliteodbc")) {
        return OdbcDriverKind(Family::Sqlite);
    }
    return OdbcDriverKind(Family::Other);
}

OdbcDriverKind OdbcDriverKind::Of(const OdbcLibrary& odbc, SQLHENV environment,
                                  const OdbcSettings& settings) {
    // The driver manager takes the first of DSN and DRIVER in the string, where the data
    // source comes first.
    std::string driver =
        settings.Dsn().empty() ? settings.Driver() : DriverOf(odbc, environment, settings.Dsn());
    if (driver.empty()) {
        return OdbcDriverKind(Family::Other);
    }
    // A driver named by its library needs no look-up; one named by its odbcinst.ini
    // entry ("MariaDB Unicode") is found there. A name in braces is the name within.
    if (driver.size() >= 2 && driver.front() == '{' && driver.back() == '}') {
        driver = driver.substr(1, driver.size() - 2);
    }
    if (driver.find('/') == std::string::npos) {
        std::string library = LibraryOf(odbc, environment, driver);
        if (!library.empty()) {
            driver = std::move(library);
        }
    }
    return OfLibrary(driver);
}

std::string_view OdbcDriverKind::SemicolonRefusal() const {
    return family_ == Family::Sqlite
               ? "SQLite's ODBC driver splits its settings at every ';', braces or not"
               : "the data source's ODBC driver is not known to read a ';' in braces as part of a value";
}

bool OdbcDriverKind::AddOwnAttributes(ConnectionString* text) const {
    switch (family_) {
    case Family::Sqlite:
        return text->Add("NoCreat", "1");
    case Family::PostgreSql:
        return text->Add("CommLog", "0") && text->Add("Debug", "0");
    case Family::MariaDb:
    case Family::Other:
        break;
    }
    return true;
}

} // namespace engine
