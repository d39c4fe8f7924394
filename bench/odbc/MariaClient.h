#pragma once

#include <string>
#include <sys/types.h>

// The `mariadb` command-line client kept running on a pair of pipes, so that a statement
// costs what the client and the server make of it, not a process start.
class MariaClient {
public:
    // Throws std::runtime_error when the client cannot be started.
    explicit MariaClient(const std::string& socket);
    ~MariaClient();
    MariaClient(const MariaClient&) = delete;
    MariaClient& operator=(const MariaClient&) = delete;

    // Sends one statement that answers one line, and gives that line.
    std::string Ask(const std::string& sql);

private:
    pid_t child_ = 0;
    int to_ = -1;
    int from_ = -1;
    std::string pending_;
};
