#pragma once

#include "BasicAuth.h"
#include "WebConfig.h"

#include <functional>
#include <optional>
#include <string>

struct mg_connection;
struct mg_context;

namespace dbengine {

// The exporter's HTTP side, on civetweb (the server under prometheus-cpp's exposer):
// GET or HEAD of "/metrics" gives the metrics in the Prometheus text format 0.0.4,
// "/" a small page that links to them and "/-/healthy" a plain "OK". Any other method
// on those paths is answered 405, any other path 404. With basic_auth_users every path
// asks for a login, and with tls_server_config the listener speaks TLS only.
//
// A request only ever reads what the metrics source returns; it never waits for a count.
// civetweb's own limits bound the rest: a fixed pool of threads and a timeout on every
// request, so that a slow or silent client holds one thread for a while at most.
class HttpServer {
public:
    // Gives the body of /metrics; called on civetweb's threads, any number at once.
    using MetricsSource = std::function<std::string()>;

    static constexpr const char* ContentType = "text/plain; version=0.0.4; charset=utf-8";

    HttpServer(MetricsSource metrics, const WebConfig& web);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts listening on `address` (civetweb's form: "127.0.0.1:10150", "[::1]:10150",
    // "10150"; port 0 picks a free one). False, with the reason in `error`, when the
    // address cannot be had or TLS cannot be set up.
    bool Start(const std::string& address, std::string* error);
    // The port listened on, once started.
    int Port() const;
    bool Tls() const { return tls_.has_value(); }

private:
    static int BeginRequest(mg_connection* connection);
    static int InitTls(void* context, void* user_data);
    static int LogMessage(const mg_connection* connection, const char* message);
    int Answer(mg_connection* connection) const;
    // Sets up OpenSSL's context with the configured certificate, key and client checks.
    bool SetUpTls(void* context);

    MetricsSource metrics_;
    std::optional<WebConfig::Tls> tls_;
    BasicAuth auth_;
    mg_context* context_ = nullptr;
    std::string start_error_;
};

} // namespace dbengine
