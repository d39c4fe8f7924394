#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dbengine {

// The options of "dbengine serve", parsed from the words after "serve":
//   [--listen HOST:PORT] [--interval SECONDS] [--password-file FILE]
//   [--web.config.file FILE] [ALIAS:TABLE[,TABLE...]]...
class ServeOptions {
public:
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

    // Returns false, with a one-line message in `error`, when the words are not valid.
    bool Parse(const std::vector<std::string>& words, std::string* error);

    // The numeric address to listen on, empty for every interface, and the port.
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    std::chrono::seconds Interval() const { return interval_; }
    const std::optional<std::string>& PasswordFile() const { return password_file_; }
    const std::optional<std::string>& WebConfigFile() const { return web_config_file_; }
    // The aliases in the order given; the monitor's own without any.
    const std::vector<Target>& Targets() const { return targets_; }
    // --help or -h was among the words.
    bool Help() const { return help_; }

    static const char* Usage();

private:
    bool ParseListen(const std::string& value, std::string* error);
    bool ParseTarget(const std::string& word, std::string* error);

    std::string host_ = DefaultHost;
    int port_ = DefaultPort;
    std::chrono::seconds interval_ = DefaultInterval;
    std::optional<std::string> password_file_;
    std::optional<std::string> web_config_file_;
    std::vector<Target> targets_;
    bool help_ = false;
};

} // namespace dbengine
