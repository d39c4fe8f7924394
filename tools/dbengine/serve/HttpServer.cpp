#include "HttpServer.h"

#include "BoundedFile.h"

#include <arpa/inet.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string_view>

namespace dbengine {

namespace {

constexpr std::string_view LandingPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>dbengine exporter</title></head>\n"
    "<body><h1>dbengine exporter</h1>\n<p>Record counts of database tables, counted on the exporter's own "
    "schedule.</p>\n<p><a href=\"/metrics\">Metrics</a></p>\n</body></html>\n";

// Hands `body` to the connection without a copy; the response keeps it alive.
MHD_Response* SharedResponse(std::shared_ptr<const std::string> body) {
    auto* held = new std::shared_ptr<const std::string>(std::move(body));
    return MHD_create_response_from_buffer_with_free_callback_cls(
        (*held)->size(), const_cast<char*>((*held)->data()),
        [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, held);
}

MHD_Result Send(MHD_Connection* connection, unsigned status, const char* type, MHD_Response* response,
                std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    for (const auto& [name, value] : headers) {
        MHD_add_response_header(response, name, value);
    }
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result SendText(MHD_Connection* connection, unsigned status, std::string_view text,
                    std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_PERSISTENT);
    return Send(connection, status, "text/plain; charset=utf-8", response, headers);
}

// GnuTLS's priorities for the versions from `min` to `max` (0 for the newest).
std::string Priorities(const WebConfig::Tls& tls) {
    std::string priorities = "NORMAL:-VERS-ALL";
    const std::pair<WebConfig::TlsVersion, const char*> versions[] = {
        {WebConfig::TlsVersion::Tls10, "+VERS-TLS1.0"},
        {WebConfig::TlsVersion::Tls11, "+VERS-TLS1.1"},
        {WebConfig::TlsVersion::Tls12, "+VERS-TLS1.2"},
        {WebConfig::TlsVersion::Tls13, "+VERS-TLS1.3"},
    };
    for (const auto& [version, name] : versions) {
        if (version >= tls.min_version && (!tls.max_version || version <= *tls.max_version)) {
            priorities += std::string(":") + name;
        }
    }
    return priorities;
}

// Hands libmicrohttpd's messages to the server, which keeps the first one of the start.
void Log(void* cls, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<HttpServer*>(cls)->Remember(text);
}

MHD_Result Dispatch(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                    const char*, size_t* upload_size, void**) {
    // A body that came with the request is not read: the answer is the same without it.
    *upload_size = 0;
    return static_cast<MHD_Result>(static_cast<const HttpServer*>(cls)->Answer(connection, url, method));
}

} // namespace

HttpServer::HttpServer(MetricsSource metrics, const WebConfig& web)
    : metrics_(std::move(metrics)), tls_(web.TlsSettings()), auth_(web.Users()) {}

HttpServer::~HttpServer() {
    if (daemon_ != nullptr) {
        MHD_stop_daemon(daemon_);
    }
}

bool HttpServer::Start(const std::string& host, int port, std::string* error) {
    const std::string where =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    std::string cert;
    std::string key;
    std::string trust;
    if (tls_) {
        const auto read = [&](const std::string& path, std::string* text) {
            return BoundedFile::Read(path, text, error);
        };
        if (!read(tls_->cert_file, &cert) || !read(tls_->key_file, &key) ||
            (!tls_->client_ca_file.empty() && !read(tls_->client_ca_file, &trust))) {
            return false;
        }
    }
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
    if (host.empty()) {
        flags |= MHD_USE_DUAL_STACK;
    } else if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        address = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        *error = "cannot listen on " + where + ": not a numeric address";
        return false;
    }
    if (tls_) {
        flags |= MHD_USE_TLS;
    }
    const std::string priorities = tls_ ? Priorities(*tls_) : std::string();
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Log), this},
        {MHD_OPTION_THREAD_POOL_SIZE, 4, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, IdleTimeout, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, 1000, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
    };
    if (address != nullptr) {
        options.push_back({MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address)});
    }
    if (tls_) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key.data()});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(priorities.c_str())});
        if (!trust.empty()) {
            options.push_back({MHD_OPTION_HTTPS_MEM_TRUST, 0, trust.data()});
        }
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    const auto start = [&](unsigned with) {
        return MHD_start_daemon(with, static_cast<std::uint16_t>(port), nullptr, nullptr, &Dispatch,
                                const_cast<HttpServer*>(this), MHD_OPTION_ARRAY, options.data(),
                                MHD_OPTION_END);
    };
    daemon_ = start(flags);
    // Every interface is IPv4's alone on a machine without IPv6.
    if (daemon_ == nullptr && host.empty()) {
        {
            const std::lock_guard lock(log_mutex_);
            start_error_.clear();
        }
        daemon_ = start(flags & ~static_cast<unsigned>(MHD_USE_DUAL_STACK));
    }
    const std::lock_guard lock(log_mutex_);
    started_ = true;
    // The key is in memory only while the server takes it.
    explicit_bzero(key.data(), key.size());
    if (daemon_ == nullptr) {
        *error = "cannot listen on " + where + (start_error_.empty() ? std::string() : ": " + start_error_);
        return false;
    }
    return true;
}

void HttpServer::Remember(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    const std::lock_guard lock(log_mutex_);
    // Later messages concern single clients, whose doings the exporter does not log.
    if (!started_ && start_error_.empty()) {
        start_error_ = std::move(line);
    }
}

int HttpServer::Port() const {
    const MHD_DaemonInfo* info =
        daemon_ != nullptr ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info != nullptr ? info->port : 0;
}

bool HttpServer::ClientCertificateAccepted(MHD_Connection* connection) const {
    const WebConfig::ClientAuth type = tls_ ? tls_->client_auth : WebConfig::ClientAuth::None;
    if (type == WebConfig::ClientAuth::None) {
        return true;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    if (info == nullptr || info->tls_session == nullptr) {
        return false;
    }
    auto* session = static_cast<gnutls_session_t>(info->tls_session);
    unsigned count = 0;
    if (gnutls_certificate_get_peers(session, &count) == nullptr || count == 0) {
        return type == WebConfig::ClientAuth::VerifyIfGiven;
    }
    unsigned status = 0;
    return gnutls_certificate_verify_peers2(session, &status) == GNUTLS_E_SUCCESS && status == 0;
}

int HttpServer::Answer(MHD_Connection* connection, const char* url, const char* method) const {
    const std::string_view path = url != nullptr ? url : "";
    const std::string_view verb = method != nullptr ? method : "";
    if (path != "/" && path != "/metrics" && path != "/-/healthy") {
        return SendText(connection, MHD_HTTP_NOT_FOUND, "Not found\n");
    }
    if (verb != "GET" && verb != "HEAD") {
        return SendText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD are allowed\n",
                        {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}});
    }
    if (!ClientCertificateAccepted(connection)) {
        return SendText(connection, MHD_HTTP_FORBIDDEN, "A client certificate is required\n");
    }
    if (auth_.Required()) {
        const char* authorization =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        if (authorization == nullptr || !auth_.Accepts(authorization)) {
            return SendText(
                connection, MHD_HTTP_UNAUTHORIZED, "Unauthorized\n",
                {{MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Basic realm=\"dbengine\", charset=\"UTF-8\""}});
        }
    }
    if (path == "/metrics") {
        const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
        const ExpositionFormat::Kind kind = ExpositionFormat::FromAccept(accept != nullptr ? accept : "");
        return Send(connection, MHD_HTTP_OK, ExpositionFormat::ContentType(kind).data(),
                    SharedResponse(metrics_(kind)), {{MHD_HTTP_HEADER_VARY, "Accept"}});
    }
    if (path == "/") {
        return Send(connection, MHD_HTTP_OK, "text/html; charset=utf-8",
                    MHD_create_response_from_buffer(LandingPage.size(), const_cast<char*>(LandingPage.data()),
                                                    MHD_RESPMEM_PERSISTENT));
    }
    return SendText(connection, MHD_HTTP_OK, "OK\n");
}

} // namespace dbengine
