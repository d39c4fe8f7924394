#pragma once

#include "BasicAuth.h"
#include "ExpositionFormat.h"
#include "WebConfig.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct MHD_Connection;
struct MHD_Daemon;

namespace dbengine {

// The exporter's HTTP side, on GNU libmicrohttpd: GET or HEAD of "/metrics" gives the
// metrics in the format the scraper's Accept header prefers, "/" a small page that links to them and
// "/-/healthy" a plain "OK". Any other method on those paths is answered 405, any other
// path 404. With basic_auth_users every path asks for a login, and with
// tls_server_config the listener speaks TLS only (GnuTLS), checking client certificates
// as client_auth_type says.
//
// A request only ever reads what the metrics source returns; it never waits for a count.
// Connections are served by a few threads that each wait on many sockets at once, so a
// client that connects and says nothing, or says it slowly, holds up nobody else; it is
// cut off when it has been silent for a while, and the memory a connection may take is
// bounded.
class HttpServer {
public:
    // Gives the body of /metrics in a format; called on the server's threads, several at once.
    using MetricsSource = std::function<std::shared_ptr<const std::string>(ExpositionFormat::Kind)>;

    // Seconds a connection may stay silent before it is closed.
    static constexpr unsigned IdleTimeout = 10;

    HttpServer(MetricsSource metrics, const WebConfig& web);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts listening on `host` (a numeric IPv4 or IPv6 address; empty for every
    // interface) and `port` (0 picks a free one). False, with the reason in `error`, when
    // the address cannot be had or the certificate and key cannot be read.
    bool Start(const std::string& host, int port, std::string* error);
    // The port listened on, once started.
    int Port() const;
    bool Tls() const { return tls_.has_value(); }

    // The answer to one request; libmicrohttpd's access handler.
    int Answer(MHD_Connection* connection, const char* url, const char* method) const;
    // Takes one of libmicrohttpd's messages, from any of its threads; the first one while
    // starting explains a failure to start.
    void Remember(std::string line);

private:
    // Whether the connection's client certificate is what client_auth_type asks for.
    bool ClientCertificateAccepted(MHD_Connection* connection) const;

    MetricsSource metrics_;
    std::optional<WebConfig::Tls> tls_;
    BasicAuth auth_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex log_mutex_;
    bool started_ = false;
    std::string start_error_;
};

} // namespace dbengine
