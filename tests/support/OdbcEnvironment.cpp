#include "OdbcEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace odbctest {

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

OdbcEnvironment::State& OdbcEnvironment::Slot() {
    static State state;
    return state;
}

void OdbcEnvironment::SetUp() {
    State& state = Slot();
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-odbc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    state.folder = pattern;
    // Set before the first ODBC call of the program: the driver manager keeps the paths it
    // read first.
    ::setenv("ODBCSYSINI", state.folder.c_str(), 1);
    ::setenv("ODBCINI", (state.folder + "/odbc.ini").c_str(), 1);
    std::filesystem::create_directory(PsqlLogFolder());
    WriteText(state.folder + "/odbcinst.ini",
              "[MariaDB]\nDriver = " + OdbcDriverLibrary("libmaodbc.so") +
                  "\n\n[SQLite3]\nDriver = " + OdbcDriverLibrary("libsqlite3odbc.so") +
                  "\n\n[PostgreSQL Unicode]\nDriver = " + OdbcDriverLibrary("psqlodbcw.so") +
                  "\nDebug = 1\nCommLog = 1\nLogdir = " + PsqlLogFolder() + "\n");
    state.server = std::make_unique<MariaDbServer>();
    state.cluster = std::make_unique<pgtest::PgCluster>();
    const std::string maria = "Driver = MariaDB\nSOCKET = " + state.server->Socket() + "\n";
    const std::string pg = "Driver = PostgreSQL Unicode\nServername = " + state.cluster->SocketFolder() +
                           "\nPort = " + state.cluster->PortText() + "\nDebug = 1\nCommLog = 1\n";
    WriteText(state.folder + "/odbc.ini",
              std::string("[") + MariaDsn + "]\n" + maria + "\n[" + MariaInTransactionDsn + "]\n" + maria +
                  "INITSTMT = START TRANSACTION WITH CONSISTENT SNAPSHOT\n\n[" + PgDsn + "]\n" + pg + "\n[" +
                  PgInTransactionDsn + "]\n" + pg +
                  "ConnSettings = BEGIN ISOLATION LEVEL REPEATABLE READ\n\n[" + SqliteDsn +
                  "]\nDriver = SQLite3\nDatabase = " + SqliteDsnFile() + "\n");
}

std::string OdbcEnvironment::PgAdminConnection(const std::string& database) {
    const pgtest::PgCluster& cluster = Cluster();
    return "DRIVER=" + OdbcDriverLibrary("psqlodbcw.so") + ";SERVER=" + cluster.SocketFolder() +
           ";PORT=" + cluster.PortText() + ";DATABASE=" + database + ";UID=" + pgtest::PgCluster::AdminUser +
           ";CommLog=0;Debug=0;";
}

void OdbcEnvironment::TearDown() {
    State& state = Slot();
    state.server.reset();
    state.cluster.reset();
    std::error_code ignored;
    std::filesystem::remove_all(state.folder, ignored);
}

} // namespace odbctest
