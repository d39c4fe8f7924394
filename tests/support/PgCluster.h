#pragma once

#include "ServerProcess.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace pgtest {

// A PostgreSQL cluster of its own for one test program or benchmark: made with initdb in
// a fresh temporary folder, its server listening on a Unix socket in that folder (and on
// 127.0.0.1 only when asked), without fsync. The server programs are the ones that
// `pg_config --bindir` names. Run as root, the cluster belongs to the "postgres" system
// user, because the server refuses to run as root. The server dies with the program that
// started it, even when that program crashes; the destructor stops it and removes the folder.
//
// Its superuser, AdminUser, logs in without a password; every other role needs its
// password, over the socket and over TCP alike.
class PgCluster {
public:
    struct Options {
        bool tcp = false; // also listen on 127.0.0.1
        // Also TLS, with a certificate for "localhost" and 127.0.0.1 signed by a CA of
        // the cluster's own (CaFile), as a deployment with a private CA has it.
        bool tls = false;
    };

    static constexpr const char* AdminUser = "vorn_admin";

    // Throws std::runtime_error, with the server's log, when the cluster cannot be made
    // or its server does not come up.
    explicit PgCluster(Options options);
    PgCluster() : PgCluster(Options{}) {}
    ~PgCluster();

    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The folder of the server's socket, which is also the "host" that reaches it.
    const std::string& SocketFolder() const { return folder_.Path(); }
    int Port() const { return port_; }
    // The CA's certificate, for sslrootcert; only with Options::tls.
    std::string CaFile() const { return folder_.Path() + "/ca.crt"; }
    std::string PortText() const { return std::to_string(port_); }

    // Stops the server (fast shutdown: sessions are ended) and starts it again over the
    // same data. Start throws as the constructor does.
    void Stop();
    void Start();
    bool Running() const { return server_ > 0; }
    // Stops the server and every process it started (SIGSTOP), so that nothing of it
    // answers, and lets them all go on again (SIGCONT). Stop thaws first.
    void Freeze();
    void Thaw();

    std::string Log() const;
    // The logins of `role` that the server refused for their password so far, as its log
    // has a line for each.
    int FailedLogins(const std::string& role) const;

private:
    void InitDb();
    void MakeCertificates();
    // Runs `argv` as the cluster's owner; throws with its output when it fails.
    void RunAsOwner(const std::vector<std::string>& argv, const std::string& log) const;
    void WriteFile(const std::string& path, const std::string& text) const;
    std::string Program(const std::string& name) const;

    Options options_;
    std::string bin_dir_;
    servertest::ServerFolder folder_;
    int port_ = 0;
    pid_t server_ = 0;
    // While frozen, the processes stopped, the server last.
    std::vector<pid_t> frozen_;
};

} // namespace pgtest
