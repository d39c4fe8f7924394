#pragma once

#include "dbengine/CommandLine.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dbengine {

class Invocation;

// The options and operands of "dbengine serve", once read from its command line:
//   [--listen HOST:PORT] [--interval SECONDS] [--password-file FILE]
//   [--web.config.file FILE] [ALIAS:TABLE[,TABLE...]]...
class ServeOptions {
public:
    static constexpr Option List[] = {
        {"--listen", "HOST:PORT",
         "where to serve: a numeric IPv4 address, [IPv6] or nothing (every interface) and a\n"
         "port; 127.0.0.1:10150 unless given, port 0 for any free one"},
        {"--interval", "SECONDS", "counts each alias every SECONDS, 1 to 86400; 15 unless given"},
        {"--password-file", "FILE",
         "the passwords of protected tables, one per line, in a file of your own that\n"
         "nobody else may read (chmod 600); server logins come from libpq's own files"},
        {"--web.config.file", "FILE",
         "Prometheus's web configuration: tls_server_config for TLS and basic_auth_users\n"
         "with bcrypt hashes for basic authentication"},
    };

    // One alias and the tables counted in it.
    struct Target {
        std::string alias;
        std::vector<std::string> tables;
    };

    // Where the exporter listens unless told otherwise: the loopback interface, on a
    // port outside the range 9100-9999 that Prometheus's list of exporters' default
    // ports fills, and apart from Prometheus's own 9090-9094.
    static constexpr const char* DefaultHost = "127.0.0.1";
    static constexpr int DefaultPort = 10150;
    static constexpr std::chrono::seconds DefaultInterval{15};
    static constexpr std::chrono::seconds MaxInterval{86400};

    // Reads what `invocation` gives. Returns false, with what is wrong in `problem`, for a
    // value out of range or an operand that is no ALIAS:TABLE list: a usage error.
    bool Read(const Invocation& invocation, std::string* problem);

    // The numeric address to listen on, empty for every interface, and the port.
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    std::chrono::seconds Interval() const { return interval_; }
    const std::optional<std::string>& PasswordFile() const { return password_file_; }
    const std::optional<std::string>& WebConfigFile() const { return web_config_file_; }
    // The aliases in the order given; the monitor's own without any.
    const std::vector<Target>& Targets() const { return targets_; }

private:
    bool ParseListen(const std::string& value, std::string* error);
    bool ParseTarget(const std::string& word, std::string* error);

    std::string host_ = DefaultHost;
    int port_ = DefaultPort;
    std::chrono::seconds interval_ = DefaultInterval;
    std::optional<std::string> password_file_;
    std::optional<std::string> web_config_file_;
    std::vector<Target> targets_;
};

} // namespace dbengine
