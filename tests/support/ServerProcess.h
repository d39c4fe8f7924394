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

    // Who a server runs as: this process's own user, or the system user `name` when this
    // process is root, since the servers refuse to run as root. Throws std::runtime_error
    // when root and there is no such user.
    static void Owner(const char* name, uid_t* uid, gid_t* gid);

    // A fresh folder "PREFIX-XXXXXX" for a server, belonging to `uid`: in /tmp when this
    // process is root (whose temporary folder the server's user may not reach) or when the
    // temporary folder's path is too long for a socket in it. Throws std::runtime_error.
    static std::string MakeFolder(const std::string& prefix, uid_t uid, gid_t gid);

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
