#include "PgCluster.h"

#include "ServerProcess.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgtest {

namespace {

// The server refuses to run as root, so a cluster made by root belongs to this user.
constexpr const char* ServerUser = "postgres";

std::string PgConfigBinDir() {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("pg_config --bindir", "r"), ::pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run pg_config");
    }
    std::array<char, 512> line{};
    std::string dir;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
        dir += line.data();
    }
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) {
        dir.pop_back();
    }
    if (dir.empty()) {
        throw std::runtime_error("pg_config --bindir named no folder; is libpq-dev installed?");
    }
    return dir;
}

} // namespace

PgCluster::PgCluster(Options options)
    : options_(options), bin_dir_(PgConfigBinDir()), folder_(ServerUser, "vorn-pg"),
      port_(servertest::ServerProcess::FreePort()) {
    try {
        InitDb();
        Start();
    } catch (...) {
        Stop();
        throw;
    }
}

PgCluster::~PgCluster() {
    Stop();
}

std::string PgCluster::Program(const std::string& name) const {
    return bin_dir_ + "/" + name;
}

void PgCluster::WriteFile(const std::string& path, const std::string& text) const {
    {
        std::ofstream out(path, std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (::geteuid() == 0 && ::chown(path.c_str(), folder_.Uid(), folder_.Gid()) != 0) {
        throw std::runtime_error("cannot hand " + path + " to 'postgres'");
    }
}

void PgCluster::RunAsOwner(const std::vector<std::string>& argv, const std::string& log) const {
    servertest::ServerProcess::Run(argv, log, folder_.Uid(), folder_.Gid());
}

void PgCluster::MakeCertificates() {
    const std::string log = folder_.Path() + "/openssl.log";
    const std::string openssl = "/usr/bin/openssl";
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes"};
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    RunAsOwner(
        with({openssl, "req", "-x509"}, with(key, {"-keyout", folder_.Path() + "/ca.key", "-out", CaFile(),
                                                   "-days", "2", "-subj", "/CN=Vorn test CA"})),
        log);
    RunAsOwner(with({openssl, "req"}, with(key, {"-keyout", folder_.Path() + "/server.key", "-out",
                                                 folder_.Path() + "/server.csr", "-subj", "/CN=localhost"})),
               log);
    WriteFile(folder_.Path() + "/server.ext", "subjectAltName = DNS:localhost, IP:127.0.0.1\n");
    RunAsOwner({openssl, "x509", "-req", "-in", folder_.Path() + "/server.csr", "-CA", CaFile(), "-CAkey",
                folder_.Path() + "/ca.key", "-CAcreateserial", "-out", folder_.Path() + "/server.crt",
                "-days", "2", "-extfile", folder_.Path() + "/server.ext"},
               log);
    // The server refuses a key that others may read.
    if (::chmod((folder_.Path() + "/server.key").c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the server's key private");
    }
}

void PgCluster::InitDb() {
    const std::string data = folder_.Path() + "/data";
    RunAsOwner({Program("initdb"), "--pgdata=" + data, "--username=" + std::string(AdminUser), "--auth=trust",
                "--encoding=UTF8", "--locale=C", "--no-sync", "--no-instructions"},
               folder_.Path() + "/initdb.log");
    if (options_.tls) {
        MakeCertificates();
    }
    WriteFile(data + "/pg_hba.conf", std::string("local all ") + AdminUser + " trust\n" +
                                         "local all all scram-sha-256\n" + "host all " + AdminUser +
                                         " 127.0.0.1/32 trust\n" +
                                         "host all all 127.0.0.1/32 scram-sha-256\n");
}

void PgCluster::Start() {
    if (Running()) {
        return;
    }
    std::vector<std::string> argv = {Program("postgres"),
                                     "-D",
                                     folder_.Path() + "/data",
                                     "-k",
                                     folder_.Path(),
                                     "-p",
                                     PortText(),
                                     "-c",
                                     std::string("listen_addresses=") + (options_.tcp ? "127.0.0.1" : ""),
                                     "-c",
                                     "fsync=off",
                                     "-c",
                                     "synchronous_commit=off",
                                     "-c",
                                     "full_page_writes=off",
                                     "-c",
                                     "shared_buffers=32MB"};
    if (options_.tls) {
        for (const std::string& setting :
             {std::string("ssl=on"), "ssl_cert_file=" + folder_.Path() + "/server.crt",
              "ssl_key_file=" + folder_.Path() + "/server.key"}) {
            argv.insert(argv.end(), {"-c", setting});
        }
    }
    server_ = servertest::ServerProcess::Spawn(argv, folder_.Path() + "/server.log", folder_.Uid(),
                                               folder_.Gid(), SIGQUIT);
    const std::string port = PortText();
    const char* keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char* values[] = {folder_.Path().c_str(), port.c_str(), "postgres", AdminUser, "2", nullptr};
    servertest::ServerProcess::AwaitStart(
        &server_, std::chrono::milliseconds(20), [&] { return PQpingParams(keys, values, 0) == PQPING_OK; },
        [this] { return Log(); });
}

void PgCluster::Stop() {
    if (!Running()) {
        return;
    }
    Thaw();
    servertest::ServerProcess::Stop(server_, SIGINT, std::chrono::seconds(20), SIGQUIT);
    server_ = 0;
}

namespace {

// The processes whose parent is `parent`, as /proc shows them now.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The parent is the second field after the command's closing parenthesis.
        const std::string stat = servertest::ServerProcess::ReadFile(entry.path() / "stat");
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(end + 1));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

} // namespace

void PgCluster::Freeze() {
    if (!Running() || !frozen_.empty()) {
        return;
    }
    // The server first, so that it starts no process while its own are being stopped.
    ::kill(server_, SIGSTOP);
    frozen_.push_back(server_);
    for (const pid_t child : ChildrenOf(server_)) {
        if (::kill(child, SIGSTOP) == 0) {
            frozen_.push_back(child);
        }
    }
}

void PgCluster::Thaw() {
    // Its processes before the server, so that the server reaps none of them meanwhile.
    for (auto it = frozen_.rbegin(); it != frozen_.rend(); ++it) {
        ::kill(*it, SIGCONT);
    }
    frozen_.clear();
}

std::string PgCluster::Log() const {
    return servertest::ServerProcess::ReadFile(folder_.Path() + "/server.log");
}

int PgCluster::FailedLogins(const std::string& role) const {
    const std::string log = Log();
    const std::string line = "password authentication failed for user \"" + role + "\"";
    int found = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++found;
    }
    return found;
}

} // namespace pgtest
