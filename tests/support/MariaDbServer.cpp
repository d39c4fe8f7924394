#include "MariaDbServer.h"

#include "OdbcSql.h"
#include "ServerProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace odbctest {

namespace {

// The server will not run as root unless told to, so a server made by root belongs to this user.
constexpr const char* ServerUser = "mysql";

using servertest::ServerProcess;

} // namespace

std::string OdbcDriverLibrary(const std::string& file) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ignored)) {
        const std::filesystem::path candidate = entry.path() / "odbc" / file;
        if (std::filesystem::exists(candidate, ignored)) {
            return candidate;
        }
    }
    throw std::runtime_error("no ODBC driver " + file + " under /usr/lib/*/odbc; is its package installed?");
}

MariaDbServer::MariaDbServer(Options options)
    : options_(options), folder_(ServerUser, "vorn-my"), port_(ServerProcess::FreePort()) {
    try {
        InstallDb();
        Start();
    } catch (...) {
        Stop();
        throw;
    }
}

MariaDbServer::~MariaDbServer() {
    Stop();
}

std::string MariaDbServer::AdminConnection() const {
    return "DRIVER=" + OdbcDriverLibrary("libmaodbc.so") + ";SOCKET=" + Socket() + ";UID=root;";
}

void MariaDbServer::InstallDb() {
    ServerProcess::Run({"/usr/bin/mariadb-install-db", "--no-defaults",
                        "--datadir=" + folder_.Path() + "/data", "--auth-root-authentication-method=normal",
                        "--skip-test-db", "--skip-name-resolve"},
                       folder_.Path() + "/install.log", folder_.Uid(), folder_.Gid());
}

void MariaDbServer::Start() {
    if (Running()) {
        return;
    }
    std::vector<std::string> argv = {"/usr/sbin/mariadbd",
                                     "--no-defaults",
                                     "--datadir=" + folder_.Path() + "/data",
                                     "--socket=" + Socket(),
                                     "--pid-file=" + folder_.Path() + "/mysqld.pid",
                                     "--log-error=" + folder_.Path() + "/server.log",
                                     "--general-log-file=" + folder_.Path() + "/general.log",
                                     "--innodb-buffer-pool-size=64M",
                                     "--innodb-flush-log-at-trx-commit=0",
                                     "--skip-log-bin",
                                     "--character-set-server=utf8mb4"};
    if (options_.tcp) {
        argv.push_back("--bind-address=127.0.0.1");
        argv.push_back("--port=" + std::to_string(port_));
    } else {
        argv.push_back("--skip-networking");
    }
    server_ =
        ServerProcess::Spawn(argv, folder_.Path() + "/stdout.log", folder_.Uid(), folder_.Gid(), SIGKILL);
    ServerProcess::AwaitStart(
        &server_, std::chrono::milliseconds(50),
        [this] {
            try {
                OdbcSql probe(AdminConnection());
                probe.Exec("SELECT 1");
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        [this] { return Log(); });
}

void MariaDbServer::Stop() {
    if (!Running()) {
        return;
    }
    Thaw();
    ServerProcess::Stop(server_, SIGTERM, std::chrono::seconds(30), SIGKILL);
    server_ = 0;
}

void MariaDbServer::Freeze() {
    if (Running() && !frozen_) {
        ::kill(server_, SIGSTOP);
        frozen_ = true;
        // The signal is delivered on its own time; the server is frozen once the kernel
        // says its process is stopped.
        const std::string stat = "/proc/" + std::to_string(server_) + "/stat";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string text = ServerProcess::ReadFile(stat);
            const std::size_t end = text.rfind(')');
            if (end != std::string::npos && text.compare(end + 1, 3, " T ") == 0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void MariaDbServer::Thaw() {
    if (Running() && frozen_) {
        ::kill(server_, SIGCONT);
        frozen_ = false;
    }
}

std::string MariaDbServer::Log() const {
    return ServerProcess::ReadFile(folder_.Path() + "/server.log");
}

} // namespace odbctest
