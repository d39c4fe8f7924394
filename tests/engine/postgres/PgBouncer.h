#pragma once

#include <string>
#include <sys/types.h>

namespace pgtest {

class PgCluster;

// A pgbouncer of the test's own in front of `cluster`, in transaction pooling and with
// its default rules for startup parameters, on a Unix socket in a folder of its own;
// logins are trusted and go on to the server as `user` with `password`. Run as the
// cluster's user when the test runs as root, as pgbouncer will not run as root. Stopped
// and removed at the end.
class PgBouncer {
public:
    PgBouncer(const PgCluster& cluster, const std::string& user, const std::string& password);
    ~PgBouncer();

    PgBouncer(const PgBouncer&) = delete;
    PgBouncer& operator=(const PgBouncer&) = delete;

    const std::string& SocketFolder() const { return folder_; }
    std::string PortText() const { return std::to_string(port_); }
    std::string Log() const;

private:
    void Write(const std::string& name, const std::string& text) const;

    std::string folder_;
    int port_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t process_ = 0;
};

} // namespace pgtest
