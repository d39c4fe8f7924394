#pragma once

#include "ServerProcess.h"

#include <string>
#include <sys/types.h>

namespace odbctest {

// A MariaDB server of its own for one test program or benchmark: made with
// mariadb-install-db in a fresh temporary folder, listening on a Unix socket there and,
// only when asked, on 127.0.0.1. Run as root, the server belongs to the "mysql" system
// user. It dies with the program that started it; the destructor stops it and removes
// the folder. Its "root" account logs in over the socket without a password.
class MariaDbServer {
public:
    struct Options {
        bool tcp = false;
    };

    // Throws std::runtime_error, with the server's log, when the server cannot be made
    // or does not come up.
    explicit MariaDbServer(Options options);
    MariaDbServer() : MariaDbServer(Options{}) {}
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    const std::string& Folder() const { return folder_.Path(); }
    std::string Socket() const { return folder_.Path() + "/mysqld.sock"; }
    int Port() const { return port_; }

    // The connection string of the root account, by the driver library's own path, so
    // that it needs no odbcinst.ini.
    std::string AdminConnection() const;

    // Stops the server (sessions end) and starts it again over the same data; Start
    // throws as the constructor does.
    void Stop();
    void Start();
    bool Running() const { return server_ > 0; }
    // Stops the server's process in its tracks (SIGSTOP) and lets it go on (SIGCONT).
    void Freeze();
    void Thaw();

    std::string Log() const;

private:
    void InstallDb();

    Options options_;
    servertest::ServerFolder folder_;
    int port_ = 0;
    pid_t server_ = 0;
    bool frozen_ = false;
};

// The full path of an ODBC driver library that Debian installs under its multiarch
// folder, such as "libmaodbc.so"; throws std::runtime_error when none is installed.
std::string OdbcDriverLibrary(const std::string& file);

} // namespace odbctest
