#pragma once

#include "BasicAuth.h"
#include "ConnectionWatch.h"
#include "ExpositionFormat.h"
#include "WebConfig.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct MHD_Connection;
struct MHD_Daemon;
struct MHD_Response;

namespace dbengine {

// The exporter's HTTP side, on GNU libmicrohttpd: GET or HEAD of "/metrics" gives the
// metrics in the format the scraper's Accept header prefers, "/" a small page that links
// to them and "/-/healthy" a plain "OK". A request is answered in this order:
// - 400 when it breaks HTTP's rules for Host (HTTP/1.1 without exactly one, or one that is
//   not a host and port), and the connection is closed;
// - with tls_server_config, 403 without the client certificate client_auth_type asks for;
// - with basic_auth_users, 401 without a login the users accept (429 when the checker of
//   passwords has no room for another), so that nothing of the paths shows before a login;
// - 404 for a path that is not exactly one of the three, as sent: nothing is decoded, and
//   a NUL anywhere in the request target makes it unknown;
// - 405 for a method other than GET and HEAD on a known path.
// Connections are kept open for the next request unless the client asks otherwise; a
// request that comes with a body is answered without reading it, and its connection closed.
//
// A request only ever reads what the metrics source returns; it never waits for a count.
// Connections are served by a few threads that each wait on many sockets at once, and are
// bounded in all and for each client address; the ConnectionWatch cuts off a request whose
// headers are not in within a few seconds of its first byte and, when the listener fills
// up, connections that only wait; the memory a connection may take is bounded.
class HttpServer {
public:
    // Gives the body of /metrics in a format; called on the server's threads, several at once.
    using MetricsSource = std::function<std::shared_ptr<const std::string>(ExpositionFormat::Kind)>;

    struct Limits {
        unsigned connections = 256;
        unsigned connections_per_client = 16;
        // How long a connection may wait for its next request, or make no progress at all.
        std::chrono::seconds idle_timeout{60};
        // How long a request's headers may take from its first byte, and how long a
        // connection may wait or be in its headers while the listener is nearly full.
        std::chrono::milliseconds header_deadline{5000};
        std::chrono::milliseconds grace{1000};
        unsigned threads = 4;
        BasicAuth::Limits checks;
    };

    HttpServer(MetricsSource metrics, const WebConfig& web);
    HttpServer(MetricsSource metrics, const WebConfig& web, Limits limits);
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
    // The connections open now.
    std::size_t Connections() { return watch_.Count(); }

private:
    struct Client;
    struct Page;
    struct ResponseDeleter {
        void operator()(MHD_Response* response) const;
    };
    using Response = std::unique_ptr<MHD_Response, ResponseDeleter>;
    // The answers that never change, made once.
    struct Canned {
        Response bad_request, forbidden, unauthorized, too_many, not_found, not_allowed, landing, healthy;
    };

    // libmicrohttpd's callbacks, which run on its threads.
    struct Hooks;

    int Handle(MHD_Connection* connection, Client& client, const char* url, const char* method,
               const char* version);
    // Whether the connection's client certificate is what client_auth_type asks for.
    bool ClientCertificateAccepted(MHD_Connection* connection) const;
    // The /metrics answer for the scraper's Accept header.
    int SendMetrics(MHD_Connection* connection);
    // Takes one of libmicrohttpd's messages; the first one while starting explains a
    // failure to start.
    void Remember(std::string line);

    MetricsSource metrics_;
    std::optional<WebConfig::Tls> tls_;
    const Limits limits_;
    ConnectionWatch watch_;
    BasicAuth auth_;
    Canned canned_;
    std::mutex pages_mutex_;
    std::array<std::shared_ptr<Page>, 2> pages_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex log_mutex_;
    bool started_ = false;
    std::string start_error_;
};

} // namespace dbengine
