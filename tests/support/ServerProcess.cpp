#include "ServerProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace servertest {

int ServerProcess::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(fd);
    if (!ok) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    return ntohs(address.sin_port);
}

void ServerProcess::Owner(const char* name, uid_t* uid, gid_t* gid) {
    *uid = ::geteuid();
    *gid = ::getegid();
    if (*uid != 0) {
        return;
    }
    const passwd* user = ::getpwnam(name);
    if (user == nullptr) {
        throw std::runtime_error(std::string("running as root, but there is no system user '") + name +
                                 "' to run the server");
    }
    *uid = user->pw_uid;
    *gid = user->pw_gid;
}

std::string ServerProcess::MakeFolder(const std::string& prefix, uid_t uid, gid_t gid) {
    const bool as_root = ::geteuid() == 0;
    std::string pattern = (as_root ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path()) /
                          (prefix + "-XXXXXX");
    if (pattern.size() > 60) {
        pattern = "/tmp/" + prefix + "-XXXXXX";
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    if (as_root && ::chown(pattern.c_str(), uid, gid) != 0) {
        std::error_code ignored;
        std::filesystem::remove(pattern, ignored);
        throw std::runtime_error("cannot hand " + pattern + " to the server's user");
    }
    return pattern;
}

pid_t ServerProcess::Spawn(const std::vector<std::string>& argv, const std::string& log, uid_t uid, gid_t gid,
                           int death_signal) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const bool as_root = ::geteuid() == 0;
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (child > 0) {
        return child;
    }
    // Only async-signal-safe calls from here on.
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
        ::_exit(126);
    }
    // Set after the change of user, which would clear it.
    if (death_signal != 0 && (::prctl(PR_SET_PDEATHSIG, death_signal) != 0 || ::getppid() != parent)) {
        ::_exit(126);
    }
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
        ::_exit(126);
    }
    // The test's own connections and files stay with the test.
    ::close_range(3, ~0U, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
}

int ServerProcess::Wait(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void ServerProcess::Run(const std::vector<std::string>& argv, const std::string& log, uid_t uid, gid_t gid) {
    const int status = Wait(Spawn(argv, log, uid, gid, 0));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv.front() + " failed:\n" + ReadFile(log));
    }
}

void ServerProcess::AwaitStart(pid_t* server, std::chrono::milliseconds pause,
                               const std::function<bool()>& up, const std::function<std::string()>& log) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!up()) {
        int status = 0;
        if (::waitpid(*server, &status, WNOHANG) == *server) {
            *server = 0;
            throw std::runtime_error("the test server ended at its start:\n" + log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the test server did not come up within a minute:\n" + log());
        }
        std::this_thread::sleep_for(pause);
    }
}

void ServerProcess::Stop(pid_t server, int signal, std::chrono::seconds grace, int last_signal) {
    ::kill(server, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (::waitpid(server, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(server, last_signal);
            Wait(server);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ServerProcess::ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ServerFolder::ServerFolder(const char* user, const std::string& prefix) {
    ServerProcess::Owner(user, &uid_, &gid_);
    path_ = ServerProcess::MakeFolder(prefix, uid_, gid_);
}

ServerFolder::~ServerFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace servertest
