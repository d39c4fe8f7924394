#include "HttpServer.h"

#include <civetweb.h>
#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <string_view>
#include <vector>

namespace dbengine {

namespace {

constexpr std::string_view LandingPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>dbengine exporter</title></head>\n"
    "<body><h1>dbengine exporter</h1>\n<p>Record counts of database tables, counted on the exporter's own "
    "schedule.</p>\n<p><a href=\"/metrics\">Metrics</a></p>\n</body></html>\n";

int Send(mg_connection* connection, int status, std::string_view type, std::string_view body,
         std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    const bool head = std::strcmp(mg_get_request_info(connection)->request_method, "HEAD") == 0;
    mg_response_header_start(connection, status);
    mg_response_header_add(connection, "Content-Type", type.data(), static_cast<int>(type.size()));
    const std::string length = std::to_string(body.size());
    mg_response_header_add(connection, "Content-Length", length.c_str(), -1);
    mg_response_header_add(connection, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_add(connection, "Cache-Control", "no-store", -1);
    for (const auto& [name, value] : headers) {
        mg_response_header_add(connection, name, value, -1);
    }
    mg_response_header_send(connection);
    if (!head && !body.empty()) {
        mg_write(connection, body.data(), body.size());
    }
    return status;
}

// The last OpenSSL error, for a message at start.
std::string TlsError() {
    char text[256] = "unknown error";
    if (const unsigned long code = ERR_get_error(); code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    ERR_clear_error();
    return text;
}

int VerifyMode(WebConfig::ClientAuth auth) {
    switch (auth) {
    case WebConfig::ClientAuth::None:
        return SSL_VERIFY_NONE;
    case WebConfig::ClientAuth::Request:
    case WebConfig::ClientAuth::VerifyIfGiven:
        return SSL_VERIFY_PEER;
    case WebConfig::ClientAuth::RequireAny:
    case WebConfig::ClientAuth::RequireAndVerify:
        return SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
    }
    return SSL_VERIFY_NONE;
}

// Accepts a client certificate whatever its issuer, for the types that ask for one
// without verifying it.
int AcceptAny(int, X509_STORE_CTX*) {
    return 1;
}

} // namespace

HttpServer::HttpServer(MetricsSource metrics, const WebConfig& web)
    : metrics_(std::move(metrics)), tls_(web.TlsSettings()), auth_(web.Users()) {}

HttpServer::~HttpServer() {
    if (context_ != nullptr) {
        mg_stop(context_);
    }
}

bool HttpServer::Start(const std::string& address, std::string* error) {
    if (tls_ && mg_init_library(MG_FEATURES_TLS) != MG_FEATURES_TLS) {
        *error = "this civetweb cannot speak TLS";
        return false;
    }
    const std::string ports = address + (tls_ ? "s" : "");
    // Enough threads for ten scrapers at once and some to spare; each request (and each
    // idle kept-alive connection) gives its thread back within the timeouts.
    const char* options[] = {"listening_ports",
                             ports.c_str(),
                             "num_threads",
                             "16",
                             "request_timeout_ms",
                             "10000",
                             "enable_keep_alive",
                             "yes",
                             "keep_alive_timeout_ms",
                             "10000",
                             nullptr};
    mg_callbacks callbacks{};
    callbacks.begin_request = &HttpServer::BeginRequest;
    callbacks.log_message = &HttpServer::LogMessage;
    callbacks.init_ssl = &HttpServer::InitTls;
    char text[256] = "";
    unsigned code = 0;
    mg_error_data failure{&code, text, sizeof text};
    mg_init_data init{&callbacks, this, options};
    context_ = mg_start2(&init, &failure);
    if (context_ == nullptr) {
        *error =
            "cannot listen on " + address + ": " + (start_error_.empty() ? std::string(text) : start_error_);
        return false;
    }
    return true;
}

int HttpServer::Port() const {
    mg_server_port ports[4]{};
    const int count = context_ != nullptr ? mg_get_server_ports(context_, 4, ports) : 0;
    return count > 0 ? ports[0].port : 0;
}

int HttpServer::BeginRequest(mg_connection* connection) {
    const auto* self = static_cast<const HttpServer*>(mg_get_user_data(mg_get_context(connection)));
    return self->Answer(connection);
}

int HttpServer::LogMessage(const mg_connection* connection, const char*) {
    // Messages at start explain a failure to start; later ones concern single clients,
    // whose doings the exporter does not log.
    if (connection == nullptr) {
        return 0;
    }
    return 1;
}

int HttpServer::InitTls(void* context, void* user_data) {
    return static_cast<HttpServer*>(user_data)->SetUpTls(context) ? 1 : -1;
}

bool HttpServer::SetUpTls(void* context) {
    auto* tls = static_cast<SSL_CTX*>(context);
    const auto fail = [&](const std::string& what) {
        start_error_ = what + ": " + TlsError();
        return false;
    };
    if (SSL_CTX_use_certificate_chain_file(tls, tls_->cert_file.c_str()) != 1) {
        return fail("cannot use the certificate " + tls_->cert_file);
    }
    if (SSL_CTX_use_PrivateKey_file(tls, tls_->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
        return fail("cannot use the key " + tls_->key_file);
    }
    if (SSL_CTX_check_private_key(tls) != 1) {
        return fail("the key does not belong to the certificate");
    }
    if (SSL_CTX_set_min_proto_version(tls, tls_->min_version) != 1 ||
        SSL_CTX_set_max_proto_version(tls, tls_->max_version) != 1) {
        return fail("cannot limit the TLS versions");
    }
    if (!tls_->client_ca_file.empty() &&
        SSL_CTX_load_verify_locations(tls, tls_->client_ca_file.c_str(), nullptr) != 1) {
        return fail("cannot use the client CA file " + tls_->client_ca_file);
    }
    const bool verifies = tls_->client_auth == WebConfig::ClientAuth::VerifyIfGiven ||
                          tls_->client_auth == WebConfig::ClientAuth::RequireAndVerify;
    SSL_CTX_set_verify(tls, VerifyMode(tls_->client_auth), verifies ? nullptr : &AcceptAny);
    return true;
}

int HttpServer::Answer(mg_connection* connection) const {
    const mg_request_info* request = mg_get_request_info(connection);
    const std::string_view path = request->local_uri != nullptr ? request->local_uri : "";
    const std::string_view method = request->request_method != nullptr ? request->request_method : "";
    if (path != "/" && path != "/metrics" && path != "/-/healthy") {
        return Send(connection, 404, "text/plain; charset=utf-8", "Not found\n");
    }
    if (method != "GET" && method != "HEAD") {
        return Send(connection, 405, "text/plain; charset=utf-8", "Only GET and HEAD are allowed\n",
                    {{"Allow", "GET, HEAD"}});
    }
    if (auth_.Required()) {
        const char* authorization = mg_get_header(connection, "Authorization");
        if (authorization == nullptr || !auth_.Accepts(authorization)) {
            return Send(connection, 401, "text/plain; charset=utf-8", "Unauthorized\n",
                        {{"WWW-Authenticate", "Basic realm=\"dbengine\", charset=\"UTF-8\""}});
        }
    }
    if (path == "/metrics") {
        return Send(connection, 200, ContentType, metrics_());
    }
    if (path == "/") {
        return Send(connection, 200, "text/html; charset=utf-8", LandingPage);
    }
    return Send(connection, 200, "text/plain; charset=utf-8", "OK\n");
}

} // namespace dbengine
