#pragma once

#include "MariaDbServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace odbctest {

// What every test of the program shares: one MariaDB server, and a private
// odbcinst.ini and odbc.ini that the driver manager reads instead of the machine's
// (ODBCSYSINI and ODBCINI), naming the drivers "MariaDB" and "SQLite3" and the data
// source "vorn_maria" on that server's socket.
class OdbcEnvironment : public ::testing::Environment {
public:
    static constexpr const char* MariaDsn = "vorn_maria";

    static MariaDbServer& Server() { return *Slot().server; }
    static const std::string& IniFolder() { return Slot().folder; }

    void SetUp() override;
    void TearDown() override;

private:
    struct State {
        std::unique_ptr<MariaDbServer> server;
        std::string folder;
    };
    static State& Slot();
};

} // namespace odbctest
