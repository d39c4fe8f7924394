#pragma once

#include <sql.h>
#include <string>
#include <string_view>

namespace engine {

class ConnectionString;
class OdbcLibrary;
class OdbcSettings;

// What the engine knows of an ODBC driver before it connects, beyond what ODBC's calls
// tell: the drivers it was tried on, told apart by their library's file name as the
// driver manager's lists give it (the data source's driver, and that driver's library).
// It decides how a connection string may carry a value that holds ";", the attributes the
// driver is given besides the alias's, and whether its database is a file.
class OdbcDriverKind {
public:
    enum class Family {
        Other,      // any driver the engine was not tried on: ODBC's rules alone
        PostgreSql, // psqlODBC, ANSI or Unicode
        MariaDb,    // MariaDB Connector/ODBC (MySQL's too)
        Sqlite,     // SQLite's ODBC drivers, for SQLite 3 and 2
    };

    // The driver that the alias's data source or driver leads to, asked of the driver
    // manager on `environment`; Other when it cannot be told.
    static OdbcDriverKind Of(const OdbcLibrary& odbc, SQLHENV environment, const OdbcSettings& settings);

    // The driver of a library file (a path or a bare file name).
    static OdbcDriverKind OfLibrary(std::string_view file);

    Family Of() const { return family_; }

    // Whether the driver reads a braced value whole, ";" and all. SQLite's splits at every
    // ";" whatever braces say; a driver the engine does not know is not trusted to read
    // them.
    bool BracesKeepSemicolons() const { return family_ == Family::PostgreSql || family_ == Family::MariaDb; }

    // Whether the driver's database is one file, which it would create when missing.
    bool FileDatabase() const { return family_ == Family::Sqlite; }

    // Why a value holding ";" cannot reach the driver, for a driver that does not keep a
    // braced ";" (BracesKeepSemicolons).
    std::string_view SemicolonRefusal() const;

    // Adds the driver's own attributes that every connection of the engine has: for SQLite
    // NoCreat, so that a missing file is never made; for psqlODBC no communication or
    // debug log, which Debian's odbcinst.ini turns on and which would write the password
    // and every statement to a file in /tmp that anyone may read. False when they do not fit.
    bool AddOwnAttributes(ConnectionString* text) const;

private:
    explicit OdbcDriverKind(Family family) : family_(family) {}

    Family family_;
};

} // namespace engine
