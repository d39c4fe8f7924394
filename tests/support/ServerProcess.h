#pragma once

#include <chrono>
#include <functional>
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

    // Runs `argv` to its end as Spawn does; throws std::runtime_error with the log when it
    // does not exit with 0.
    static void Run(const std::vector<std::string>& argv, const std::string& log, uid_t uid, gid_t gid);

    // Polls `up` every `pause` until it holds. When the server ends first, `*server` becomes 0;
    // then, or after a minute, throws std::runtime_error with `log()`.
    static void AwaitStart(pid_t* server, std::chrono::milliseconds pause, const std::function<bool()>& up,
                           const std::function<std::string()>& log);

    // Sends `signal` and waits up to `grace` for the server to end; past that, sends
    // `last_signal` and waits for the end.
    static void Stop(pid_t server, int signal, std::chrono::seconds grace, int last_signal);

    // The whole of a text file, empty when it cannot be read.
    static std::string ReadFile(const std::string& path);
};

// A server's fresh folder, as MakeFolder makes it, and the user the server runs as, as
// Owner chooses it for the system user `user`; the folder goes, with all in it, when this goes.
class ServerFolder {
public:
    ServerFolder(const char* user, const std::string& prefix);
    ~ServerFolder();
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    const std::string& Path() const { return path_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string path_;
};

} // namespace servertest
