#include "PgBouncer.h"

#include "PgCluster.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pgtest {

namespace {

constexpr const char* Program = "/usr/sbin/pgbouncer";

// A port of 127.0.0.1 that nothing listens on now; pgbouncer names its socket after it.
int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    return ntohs(address.sin_port);
}

} // namespace

PgBouncer::PgBouncer(const PgCluster& cluster, const std::string& user, const std::string& password)
    : port_(UnusedPort()), uid_(::geteuid()), gid_(::getegid()) {
    if (uid_ == 0) {
        const passwd* server_user = ::getpwnam("postgres");
        if (server_user == nullptr) {
            throw std::runtime_error("running as root, but there is no system user 'postgres' for pgbouncer");
        }
        uid_ = server_user->pw_uid;
        gid_ = server_user->pw_gid;
    }
    std::string pattern = "/tmp/vorn-bouncer-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chown(pattern.c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("cannot make pgbouncer's folder");
    }
    folder_ = pattern;
    Write("users.txt", "\"" + user + "\" \"" + password + "\"\n");
    Write("pgbouncer.ini",
          "[databases]\n* = host=" + cluster.SocketFolder() + " port=" + cluster.PortText() +
              "\n[pgbouncer]\nlisten_addr =\nunix_socket_dir = " + folder_ + "\nlisten_port = " + PortText() +
              "\nauth_type = trust\nauth_file = " + folder_ +
              "/users.txt\npool_mode = transaction\ndefault_pool_size = 2\nlogfile = " + folder_ +
              "/pgbouncer.log\n");
    const std::string config = folder_ + "/pgbouncer.ini";
    process_ = ::fork();
    if (process_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (process_ == 0) {
        if (::geteuid() == 0 && (::setgid(gid_) != 0 || ::setuid(uid_) != 0)) {
            ::_exit(126);
        }
        ::execl(Program, Program, "-q", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string socket = folder_ + "/.s.PGSQL." + PortText();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(socket)) {
        int status = 0;
        if (::waitpid(process_, &status, WNOHANG) == process_) {
            process_ = 0;
            throw std::runtime_error("pgbouncer ended at start-up:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("pgbouncer did not come up:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PgBouncer::~PgBouncer() {
    if (process_ > 0) {
        ::kill(process_, SIGTERM);
        int status = 0;
        while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void PgBouncer::Write(const std::string& name, const std::string& text) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << text;
    if (::geteuid() == 0 && ::chown(path.c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("cannot hand " + path + " to pgbouncer");
    }
}

std::string PgBouncer::Log() const {
    std::ifstream in(folder_ + "/pgbouncer.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace pgtest
