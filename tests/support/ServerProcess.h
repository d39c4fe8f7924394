#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

// What the throwaway servers of the tests share: a free port, and a server program
// started as its own user with its output in a log.
class ServerProcess {
public:
    // A TCP port on 127.0.0.1 that nothing listens on at the moment, chosen by the kernel.
    static int FreePort();

    // Starts `argv` as the given user (when this process is root) with its output
    // appended to `log`. With a `death_signal`, the child gets it when this process ends,
    // however it ends. Throws std::runtime_error when it cannot fork.
    static pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, uid_t uid, gid_t gid,
                       int death_signal);

    // Waits for the child to end and gives its status.
    static int Wait(pid_t child);

    // The whole of a text file, empty when it cannot be read.
    static std::string ReadFile(const std::string& path);
};

} // namespace servertest
