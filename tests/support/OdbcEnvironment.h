#pragma once

#include "MariaDbServer.h"
#include "PgCluster.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace odbctest {

// What every test of the program shares: one MariaDB server, one PostgreSQL cluster, and
// a private odbcinst.ini and odbc.ini that the driver manager reads instead of the
// machine's (ODBCSYSINI and ODBCINI), naming the drivers "MariaDB", "SQLite3" and
// "PostgreSQL Unicode" and the data sources "vorn_maria" and "vorn_pg" on those servers'
// sockets, and the variants below. psqlODBC's entries turn its logs on as Debian's odbcinst.ini does (and the
// data source does too, as a user's might), writing them to PsqlLogFolder() rather than /tmp, so that a test
// can read what a connection would have left there.
class OdbcEnvironment : public ::testing::Environment {
public:
    static constexpr const char* MariaDsn = "vorn_maria";
    static constexpr const char* PgDsn = "vorn_pg";
    // The same servers, through data sources that begin a transaction as each session
    // starts (MariaDB's INITSTMT, psqlODBC's ConnSettings).
    static constexpr const char* MariaInTransactionDsn = "vorn_maria_in_transaction";
    static constexpr const char* PgInTransactionDsn = "vorn_pg_in_transaction";
    // A SQLite file named by the data source alone, SqliteDsnFile(), which the tests
    // make, replace and delete.
    static constexpr const char* SqliteDsn = "vorn_sqlite";
    static std::string SqliteDsnFile() { return Slot().folder + "/dsn.db"; }

    static MariaDbServer& Server() { return *Slot().server; }
    static pgtest::PgCluster& Cluster() { return *Slot().cluster; }
    static const std::string& IniFolder() { return Slot().folder; }
    static std::string PsqlLogFolder() { return Slot().folder + "/psqlodbc-logs"; }
    // The cluster's superuser on `database`, through psqlODBC without its logs.
    static std::string PgAdminConnection(const std::string& database);

    void SetUp() override;
    void TearDown() override;

private:
    struct State {
        std::unique_ptr<MariaDbServer> server;
        std::unique_ptr<pgtest::PgCluster> cluster;
        std::string folder;
    };
    static State& Slot();
};

} // namespace odbctest
