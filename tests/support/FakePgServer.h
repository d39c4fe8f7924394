#pragma once

#include "FakePgServerScenario.h"
#include "FakePgServerSession.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakepg {

// A small server of the test's own that speaks enough of the PostgreSQL v3 protocol for
// libpq to log in and run statements, and answers as its scenario says, wrong shapes
// included. It listens on a free port of 127.0.0.1 from construction on, serves each
// connection on a thread of its own, and on destruction hangs up on every client and
// waits for its threads.
class FakePgServer {
public:
    explicit FakePgServer(Scenario scenario);
    ~FakePgServer();
    FakePgServer(const FakePgServer&) = delete;
    FakePgServer& operator=(const FakePgServer&) = delete;

    int Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    // What the clients sent so far.
    Seen Received() const { return seen_.Copy(); }

private:
    void Accept();

    Scenario scenario_;
    // The TLS context when the scenario offers TLS.
    std::shared_ptr<ssl_ctx_st> tls_;
    SeenLog seen_;
    int listener_ = -1;
    int port_ = 0;
    // Readable once the server stops; every thread watches it.
    int stop_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> sessions_;
};

} // namespace fakepg
