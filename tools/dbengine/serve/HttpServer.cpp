#include "HttpServer.h"

#include "BoundedFile.h"
#include "HttpRequest.h"

#include <arpa/inet.h>
#include <atomic>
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

// The memory libmicrohttpd may take for one connection: its request's headers and the
// headers of its answer. A scrape's request is a few hundred bytes.
constexpr std::size_t ConnectionMemory = 16 * 1024;

using Header = std::pair<const char*, const char*>;

MHD_Response* WithHeaders(MHD_Response* response, const char* type, std::initializer_list<Header> headers) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    for (const auto& [name, value] : headers) {
        MHD_add_response_header(response, name, value);
    }
    return response;
}

MHD_Response* Fixed(std::string_view body, const char* type, std::initializer_list<Header> headers = {}) {
    return WithHeaders(
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT),
        type, headers);
}

MHD_Response* Text(std::string_view body, std::initializer_list<Header> headers = {}) {
    return Fixed(body, "text/plain; charset=utf-8", headers);
}

} // namespace

// What the server keeps of one connection, from its start to its end.
struct HttpServer::Client {
    enum class Stage : std::uint8_t {
        Headers,  // the request's first call: its headers are in
        Deciding, // the last call: the body, if any, is in too
        Checked   // its login went to the checker, which has answered
    };
    ConnectionWatch::Entry entry;
    BasicAuth::Client address{};
    Stage stage = Stage::Headers;
    // The request target as it came, up to the end of the request line's target.
    const char* target = nullptr;
    std::size_t target_size = 0;
    std::atomic<BasicAuth::Verdict> verdict{BasicAuth::Verdict::Refused};
};

// One text of /metrics with its answer, made once for every scrape that gets it.
struct HttpServer::Page {
    std::shared_ptr<const std::string> text;
    Response response;
};

void HttpServer::ResponseDeleter::operator()(MHD_Response* response) const {
    MHD_destroy_response(response);
}

struct HttpServer::Hooks {
    static MHD_Result Dispatch(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char* version, const char*, size_t* upload_size, void** request) {
        // A body is never read; an answer that comes before it closes the connection.
        *upload_size = 0;
        auto* client = static_cast<Client*>(*request);
        if (client == nullptr) {
            return MHD_NO;
        }
        return static_cast<MHD_Result>(
            static_cast<HttpServer*>(cls)->Handle(connection, *client, url, method, version));
    }

    static void Notify(void* cls, MHD_Connection* connection, void** socket_context,
                       MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<HttpServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* client = new Client;
            client->address = HttpRequest::ClientOf(connection);
            server->watch_.Opened(&client->entry, info != nullptr ? info->connect_fd : -1);
            *socket_context = client;
        } else if (auto* client = static_cast<Client*>(*socket_context)) {
            server->watch_.Closed(&client->entry);
            delete client;
            *socket_context = nullptr;
        }
    }

    static void Completed(void*, MHD_Connection*, void** request, MHD_RequestTerminationCode) {
        if (auto* client = static_cast<Client*>(*request)) {
            ConnectionWatch::AnswerSent(&client->entry);
        }
    }

    // A request's line is in: its client record becomes the request's, for every call of
    // Dispatch and for Completed.
    static void* RequestBegins(void*, const char* uri, MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* client = info != nullptr ? static_cast<Client*>(info->socket_context) : nullptr;
        if (client != nullptr) {
            client->stage = Client::Stage::Headers;
            client->target = uri;
            client->target_size = std::strlen(uri);
        }
        return client;
    }

    // The path is compared as it came, so nothing is decoded.
    static size_t AsSent(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    // Hands libmicrohttpd's messages to the server, which keeps the first one of the start.
    static void Log(void* cls, const char* format, va_list arguments) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        static_cast<HttpServer*>(cls)->Remember(text);
    }
};

HttpServer::HttpServer(MetricsSource metrics, const WebConfig& web)
    : HttpServer(std::move(metrics), web, Limits{}) {}

HttpServer::HttpServer(MetricsSource metrics, const WebConfig& web, Limits limits)
    : metrics_(std::move(metrics)), tls_(web.TlsSettings()), limits_(limits),
      watch_({limits.header_deadline, limits.grace, limits.connections}), auth_(web.Users(), limits.checks) {
    canned_.bad_request = Response(Text("Bad request\n", {{MHD_HTTP_HEADER_CONNECTION, "close"}}));
    canned_.forbidden = Response(Text("A client certificate is required\n"));
    canned_.unauthorized =
        Response(Text("Unauthorized\n",
                      {{MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Basic realm=\"dbengine\", charset=\"UTF-8\""}}));
    canned_.too_many =
        Response(Text("Too many logins are being checked; try again\n", {{"Retry-After", "1"}}));
    canned_.not_found = Response(Text("Not found\n"));
    canned_.not_allowed =
        Response(Text("Only GET and HEAD are allowed\n", {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}}));
    canned_.landing = Response(Fixed(LandingPage, "text/html; charset=utf-8"));
    canned_.healthy = Response(Text("OK\n"));
}

HttpServer::~HttpServer() {
    // The checker first: it hands back every connection it holds, which the daemon must
    // have before it can stop.
    auth_.Stop();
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
    unsigned flags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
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
    const std::string priorities = tls_ ? WebConfig::Priorities(*tls_) : std::string();
    const auto function = [](auto* pointer) { return reinterpret_cast<intptr_t>(pointer); };
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_EXTERNAL_LOGGER, function(&Hooks::Log), this},
        {MHD_OPTION_NOTIFY_CONNECTION, function(&Hooks::Notify), this},
        {MHD_OPTION_NOTIFY_COMPLETED, function(&Hooks::Completed), this},
        {MHD_OPTION_URI_LOG_CALLBACK, function(&Hooks::RequestBegins), this},
        {MHD_OPTION_UNESCAPE_CALLBACK, function(&Hooks::AsSent), this},
        {MHD_OPTION_THREAD_POOL_SIZE, limits_.threads, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits_.idle_timeout.count()), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, limits_.connections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connections_per_client, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory, nullptr},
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
        return MHD_start_daemon(with, static_cast<std::uint16_t>(port), nullptr, nullptr, &Hooks::Dispatch,
                                this, MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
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

int HttpServer::SendMetrics(MHD_Connection* connection) {
    const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
    const ExpositionFormat::Kind kind = ExpositionFormat::FromAccept(accept != nullptr ? accept : "");
    std::shared_ptr<const std::string> text = metrics_(kind);
    std::shared_ptr<Page> page;
    {
        const std::lock_guard lock(pages_mutex_);
        std::shared_ptr<Page>& made = pages_[static_cast<std::size_t>(kind)];
        if (!made || made->text != text) {
            // The response refers to the text without a copy; the page keeps it alive for
            // as long as libmicrohttpd holds the response.
            auto fresh = std::make_shared<Page>();
            fresh->response = Response(
                WithHeaders(MHD_create_response_from_buffer(text->size(), const_cast<char*>(text->data()),
                                                            MHD_RESPMEM_PERSISTENT),
                            ExpositionFormat::ContentType(kind).data(), {{MHD_HTTP_HEADER_VARY, "Accept"}}));
            fresh->text = std::move(text);
            made = std::move(fresh);
        }
        page = made;
    }
    // The connection takes a reference of its own to the response, so the page may be
    // replaced at once.
    return MHD_queue_response(connection, MHD_HTTP_OK, page->response.get());
}

int HttpServer::Handle(MHD_Connection* connection, Client& client, const char* url, const char* method,
                       const char* version) {
    using Verdict = BasicAuth::Verdict;
    if (client.stage == Client::Stage::Headers) {
        ConnectionWatch::HeadersIn(&client.entry);
        client.stage = Client::Stage::Deciding;
        // An answer given now closes the connection once it is out; without a body to
        // leave unread, it waits for the request's last call and the connection is kept.
        if (!HttpRequest::HasBody(connection)) {
            return MHD_YES;
        }
    }
    Verdict verdict = Verdict::Accepted;
    if (client.stage == Client::Stage::Checked) {
        verdict = client.verdict.load(std::memory_order_acquire);
    } else {
        if (!HttpRequest::HostAsHttpAsks(connection, version != nullptr ? version : "")) {
            return MHD_queue_response(connection, MHD_HTTP_BAD_REQUEST, canned_.bad_request.get());
        }
        if (!ClientCertificateAccepted(connection)) {
            return MHD_queue_response(connection, MHD_HTTP_FORBIDDEN, canned_.forbidden.get());
        }
        if (auth_.Required()) {
            const char* authorization =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
            verdict = authorization != nullptr ? auth_.Check(authorization) : Verdict::Refused;
            if (verdict == Verdict::Unchecked) {
                // bcrypt runs on the checker's thread; the connection waits, without a thread of
                // the server, until the checker hands it back with its verdict.
                client.stage = Client::Stage::Checked;
                MHD_suspend_connection(connection);
                const bool queued =
                    auth_.Queue(authorization, client.address, [connection, &client](Verdict checked) {
                        client.verdict.store(checked, std::memory_order_release);
                        MHD_resume_connection(connection);
                    });
                if (!queued) {
                    client.verdict.store(Verdict::Busy, std::memory_order_release);
                    MHD_resume_connection(connection);
                }
                return MHD_YES;
            }
        }
    }
    if (verdict == Verdict::Busy) {
        return MHD_queue_response(connection, MHD_HTTP_TOO_MANY_REQUESTS, canned_.too_many.get());
    }
    if (verdict != Verdict::Accepted) {
        return MHD_queue_response(connection, MHD_HTTP_UNAUTHORIZED, canned_.unauthorized.get());
    }
    // libmicrohttpd cuts the target at its first NUL; the target is whole when its end is
    // where the request line's target ended, just before the HTTP version.
    const bool whole = url == client.target && version == client.target + client.target_size + 1;
    const std::string_view path = whole ? std::string_view(url) : std::string_view();
    const std::string_view verb = method != nullptr ? method : "";
    MHD_Response* found = path == "/metrics"     ? nullptr
                          : path == "/"          ? canned_.landing.get()
                          : path == "/-/healthy" ? canned_.healthy.get()
                                                 : canned_.not_found.get();
    if (found == canned_.not_found.get()) {
        return MHD_queue_response(connection, MHD_HTTP_NOT_FOUND, found);
    }
    if (verb != "GET" && verb != "HEAD") {
        return MHD_queue_response(connection, MHD_HTTP_METHOD_NOT_ALLOWED, canned_.not_allowed.get());
    }
    return found == nullptr ? SendMetrics(connection) : MHD_queue_response(connection, MHD_HTTP_OK, found);
}

} // namespace dbengine
