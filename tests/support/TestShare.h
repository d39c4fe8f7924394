#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace sharetest {

// The test share (vorn-test-share) mounted for one test: `server`, a real folder, is the
// server's side, which the test writes as the other machine would; `client`, its mount
// point, is the share as the monitor's machine sees it. Unmounted, with every held
// operation let go, when this goes. Both folders are made if they do not exist.
class TestShare {
public:
    // `cache` is the client's caching at the start: "kept", "uncached" or "none" (see
    // ShareSettings.h); `read_only` mounts it read-only, as the monitor's machine would
    // (and then the kernel keeps a file's attributes even across reads). Throws
    // std::runtime_error when the share does not come up.
    TestShare(std::string server, std::string client, const std::string& cache, bool read_only = false);
    ~TestShare();
    TestShare(const TestShare&) = delete;
    TestShare& operator=(const TestShare&) = delete;

    // Whether this machine can mount it: /dev/fuse is there and the program was built.
    // When not, `why` says what is missing, for the test to skip.
    static bool Available(std::string* why);

    const std::string& Server() const { return server_; }
    const std::string& Client() const { return client_; }
    // A path on the client's side, as the monitor opens it.
    std::string ClientPath(const std::string& name) const { return client_ + "/" + name; }
    std::string ServerPath(const std::string& name) const { return server_ + "/" + name; }
    // The control socket, for a program that tells the share what to do itself.
    const std::string& Socket() const { return socket_; }

    // Sends a command (ShareControl.h) and gives what follows "ok"; throws
    // std::runtime_error on any other answer.
    std::string Tell(const std::string& command) const;

    // The operations that reached the share since the last reset, by name; "total" is
    // their sum. ResetCounts starts them again.
    std::map<std::string, std::uint64_t> Counts() const;
    void ResetCounts() const { Tell("reset"); }

private:
    std::string server_;
    std::string client_;
    std::string socket_;
    std::string log_;
    pid_t pid_ = -1;
};

} // namespace sharetest
