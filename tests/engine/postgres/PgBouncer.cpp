#include "PgBouncer.h"

#include "PgCluster.h"
#include "ServerProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pgtest {

namespace {

constexpr const char* Program = "/usr/sbin/pgbouncer";

} // namespace

PgBouncer::PgBouncer(const PgCluster& cluster, const std::string& user, const std::string& password)
    : port_(servertest::ServerProcess::FreePort()) {
    servertest::ServerProcess::Owner("postgres", &uid_, &gid_);
    folder_ = servertest::ServerProcess::MakeFolder("vorn-bouncer", uid_, gid_);
    Write("users.txt", "\"" + user + "\" \"" + password + "\"\n");
    Write("pgbouncer.ini",
          "[databases]\n* = host=" + cluster.SocketFolder() + " port=" + cluster.PortText() +
              "\n[pgbouncer]\nlisten_addr =\nunix_socket_dir = " + folder_ + "\nlisten_port = " + PortText() +
              "\nauth_type = trust\nauth_file = " + folder_ +
              "/users.txt\npool_mode = transaction\ndefault_pool_size = 2\nlogfile = " + folder_ +
              "/pgbouncer.log\n");
    // What it says before its log file is open goes to the same log.
    process_ = servertest::ServerProcess::Spawn({Program, "-q", folder_ + "/pgbouncer.ini"},
                                                folder_ + "/pgbouncer.log", uid_, gid_, SIGTERM);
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
        servertest::ServerProcess::Wait(process_);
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
    return servertest::ServerProcess::ReadFile(folder_ + "/pgbouncer.log");
}

} // namespace pgtest
