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
    WriteText(state.folder + "/odbcinst.ini",
              "[MariaDB]\nDriver = " + OdbcDriverLibrary("libmaodbc.so") +
                  "\n\n[SQLite3]\nDriver = " + OdbcDriverLibrary("libsqlite3odbc.so") + "\n");
    state.server = std::make_unique<MariaDbServer>();
    WriteText(state.folder + "/odbc.ini",
              std::string("[") + MariaDsn + "]\nDriver = MariaDB\nSOCKET = " + state.server->Socket() + "\n");
}

void OdbcEnvironment::TearDown() {
    State& state = Slot();
    state.server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(state.folder, ignored);
}

} // namespace odbctest
