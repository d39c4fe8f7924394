#include "dbengine/serve/HttpServer.h"

#include "HttpExchange.h"
#include "TempFolder.h"
#include "dbengine/serve/WebConfig.h"

#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

// The exporter's HTTP side, on a port of its own, spoken to byte by byte.
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using dbengine::ExpositionFormat;
using dbengine::HttpServer;
using dbengine::WebConfig;

std::shared_ptr<const std::string> Nothing(ExpositionFormat::Kind) {
    return std::make_shared<const std::string>();
}

constexpr const char* LedgerHash = "$2b$04$3gT1rg/m2P78u5douE1HY.aZ5.dS4VLkgdooy2AO/i5vFcwPX6ut6";
constexpr const char* LedgerLogin = "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=\r\n";

// A request as it may be shown in a message: its CR, LF and NUL written out.
std::string Shown(const std::string& request) {
    std::string shown;
    for (const char c : request) {
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\0' ? "\\0" : std::string(1, c);
    }
    return shown;
}

class HttpServerTest : public testing::Test {
protected:
    // Starts a server whose metrics are "m 1", and "m 1" with "# EOF" in OpenMetrics, with
    // `web` as its configuration.
    void Start(const std::string& web = {}) {
        if (!web.empty()) {
            folder_.Write("web.yml", web);
            std::string error;
            ASSERT_TRUE(WebConfig::Load(folder_ / "web.yml", &config_, &error)) << error;
        }
        server_ = std::make_unique<HttpServer>(
            [this](ExpositionFormat::Kind kind) {
                ++scrapes_;
                return std::make_shared<const std::string>(
                    kind == ExpositionFormat::Kind::Text ? "m 1\n" : "m 1\n# EOF\n");
            },
            config_);
        std::string error;
        ASSERT_TRUE(server_->Start("127.0.0.1", 0, &error)) << error;
        port_ = server_->Port();
        ASSERT_GT(port_, 0);
    }

    TempFolder folder_;
    WebConfig config_;
    std::atomic<int> scrapes_ = 0;
    std::unique_ptr<HttpServer> server_;
    int port_ = 0;
};

// Each request as sent, byte for byte, and its answer; the connection is closed after it.
TEST_F(HttpServerTest, EachRequestGetsTheAnswerHttpAsks) {
    Start();
    struct Case {
        std::string head; // the request up to its end, less "Connection: close"
        int status;
        std::string type; // the start of Content-Type; empty to leave unchecked
        std::string body; // part of the body; empty for none at all
    };
    const std::string host = "Host: x\r\n";
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\n" + host, 200, "text/plain; version=0.0.4; charset=utf-8", "m 1\n"},
        {"GET /metrics?x=1 HTTP/1.1\r\n" + host, 200, "text/plain; version=0.0.4", "m 1\n"},
        {"HEAD /metrics HTTP/1.1\r\n" + host, 200, "text/plain; version=0.0.4", ""},
        {"GET / HTTP/1.1\r\n" + host, 200, "text/html", "href=\"/metrics\""},
        {"GET /-/healthy HTTP/1.1\r\n" + host, 200, "text/plain", "OK"},
        // Only the methods that read.
        {"POST /metrics HTTP/1.1\r\n" + host, 405, "text/plain", "GET and HEAD"},
        {"PUT / HTTP/1.1\r\n" + host, 405, "text/plain", "GET and HEAD"},
        {"DELETE /-/healthy HTTP/1.1\r\n" + host, 405, "text/plain", "GET and HEAD"},
        {"OPTIONS /metrics HTTP/1.1\r\n" + host, 405, "text/plain", "GET and HEAD"},
        // Only the known paths, exactly as they are written.
        {"GET /metrics/ HTTP/1.1\r\n" + host, 404, "text/plain", "Not found"},
        {"GET /../etc/passwd HTTP/1.1\r\n" + host, 404, "", "Not found"},
        {"GET /index.html HTTP/1.1\r\n" + host, 404, "text/plain", "Not found"},
        {"GET /metrics%00 HTTP/1.1\r\n" + host, 404, "text/plain", "Not found"},
        {"GET /metrics\0 HTTP/1.1\r\n"s + host, 404, "text/plain", "Not found"},
        {"GET /metrics\0.html HTTP/1.1\r\n"s + host, 404, "text/plain", "Not found"},
        {"GET /metrics?a=\0 HTTP/1.1\r\n"s + host, 404, "text/plain", "Not found"},
        {"GET /%6detrics HTTP/1.1\r\n" + host, 404, "text/plain", "Not found"},
        {"GET /metrics x HTTP/1.1\r\n" + host, 404, "text/plain", "Not found"},
        // HTTP/1.1 needs exactly one Host, and any version at most one, holding a host.
        {"GET /metrics HTTP/1.1\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nHost: y\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nhost: x\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.1\r\nHost: x/y\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.1\r\nHost: x y\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.0\r\nHost: x\r\nHost: y\r\n", 400, "text/plain", "Bad request"},
        {"GET /metrics HTTP/1.1\r\nHost: [::1]:10150\r\n", 200, "text/plain", "m 1\n"},
        {"GET /metrics HTTP/1.1\r\nHost:\r\n", 200, "text/plain", "m 1\n"},
        {"GET /metrics HTTP/1.0\r\n", 200, "text/plain", "m 1\n"},
    };
    for (const Case& each : cases) {
        const std::string shown = Shown(each.head);
        HttpAnswer answer = Exchange(port_, each.head + "Connection: close\r\n\r\n");
        EXPECT_EQ(answer.status, each.status) << shown;
        if (!each.type.empty()) {
            EXPECT_EQ(answer.headers["content-type"].rfind(each.type, 0), 0U) << shown;
        }
        if (each.body.empty()) {
            EXPECT_TRUE(answer.body.empty()) << shown << ": " << answer.body;
        } else {
            EXPECT_NE(answer.body.find(each.body), std::string::npos) << shown << ": " << answer.body;
        }
    }
    EXPECT_EQ(
        Exchange(port_, "POST /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").headers["allow"],
        "GET, HEAD");
    // Only the scrapes that asked for the metrics with GET or HEAD reached them.
    EXPECT_EQ(scrapes_, 6);
}

TEST_F(HttpServerTest, AConnectionIsKeptForTheNextRequestUntilTheClientEndsIt) {
    Start();
    HttpClient client(port_);
    for (const char* path : {"/metrics", "/-/healthy", "/nowhere", "/metrics"}) {
        ASSERT_TRUE(client.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n")) << path;
        HttpAnswer answer = client.Read();
        EXPECT_EQ(answer.status, std::string_view(path) == "/nowhere" ? 404 : 200) << path;
        EXPECT_EQ(answer.headers.count("connection"), 0U) << path << ": " << answer.headers["connection"];
    }
    // Two requests sent at once get their answers in turn.
    ASSERT_TRUE(client.Send("HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(client.Read(true).status, 200);
    EXPECT_NE(client.Read().body.find("<html>"), std::string::npos);
    EXPECT_FALSE(client.ClosedWithin(200ms));
    ASSERT_TRUE(client.Send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    HttpAnswer last = client.Read();
    EXPECT_EQ(last.status, 200);
    EXPECT_EQ(last.headers["connection"], "close");
    EXPECT_TRUE(client.ClosedWithin(2s));

    // HTTP/1.0 keeps a connection only when asked to.
    HttpClient old(port_);
    ASSERT_TRUE(old.Send("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(old.Read().status, 200);
    ASSERT_TRUE(old.Send("GET /metrics HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(old.Read().status, 200);
    EXPECT_TRUE(old.ClosedWithin(2s));
}

TEST_F(HttpServerTest, ARequestWithABodyIsAnsweredWithoutWaitingForItAndItsConnectionClosed) {
    Start();
    for (const char* framing : {"Content-Length: 100000\r\n", "Transfer-Encoding: chunked\r\n"}) {
        HttpClient client(port_);
        ASSERT_TRUE(client.Send(std::string("POST /metrics HTTP/1.1\r\nHost: x\r\n") + framing + "\r\nabc"));
        EXPECT_EQ(client.Read(false, 2s).status, 405) << framing;
        EXPECT_TRUE(client.ClosedWithin(2s)) << framing;
    }
    // A protocol error ends the connection too.
    HttpClient client(port_);
    ASSERT_TRUE(client.Send("GET /metrics HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(client.Read().status, 400);
    EXPECT_TRUE(client.ClosedWithin(2s));
}

// The format follows the scraper's Accept header; whatever it says, a scrape gets metrics.
TEST_F(HttpServerTest, TheMetricsComeInTheFormatTheScraperPrefers) {
    Start();
    const std::string text = "text/plain; version=0.0.4; charset=utf-8";
    const std::string open_metrics = "application/openmetrics-text; version=1.0.0; charset=utf-8";
    struct Case {
        std::string accept; // the header line, empty for none
        std::string type;
        std::string body;
    };
    const Case cases[] = {
        {"", text, "m 1\n"},
        {"Accept: application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;"
         "q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\n",
         open_metrics, "m 1\n# EOF\n"},
        {"Accept: text/plain;version=0.0.4;q=1,application/openmetrics-text;q=0.5\r\n", text, "m 1\n"},
        {"Accept: image/png\r\n", text, "m 1\n"},
    };
    for (const Case& each : cases) {
        HttpAnswer answer = Get(port_, "/metrics", each.accept);
        EXPECT_EQ(answer.status, 200) << each.accept;
        EXPECT_EQ(answer.headers["content-type"], each.type) << each.accept;
        EXPECT_EQ(answer.headers["vary"], "Accept") << each.accept;
        EXPECT_EQ(answer.body, each.body) << each.accept;
    }
}

TEST_F(HttpServerTest, MalformedRequestsGetAnErrorAndTheServerGoesOn) {
    Start();
    for (const std::string& request :
         {std::string("NONSENSE\r\n\r\n"), std::string("GET\r\n\r\n"),
          "GET /metrics HTTP/1.1\r\nHost: x\r\n" + std::string(70000, 'a') + "\r\n\r\n",
          std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)}) {
        const HttpAnswer answer = Exchange(port_, request, 3s);
        EXPECT_TRUE(answer.status == 0 || (answer.status >= 400 && answer.status < 500))
            << answer.status << " for " << request.substr(0, 20);
    }
    EXPECT_EQ(Get(port_, "/metrics").status, 200);
}

TEST_F(HttpServerTest, SilentClientsDoNotHoldUpAScrape) {
    Start();
    // More idle connections than the server has threads for requests, from another client.
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
            const int fd = OpenConnection(port_, from);
            ASSERT_GE(fd, 0);
            idle.push_back(fd);
        }
    }
    const HttpAnswer answer = Get(port_, "/metrics");
    EXPECT_EQ(answer.status, 200);
    EXPECT_LT(answer.took, 3s);
    for (const int fd : idle) {
        ::close(fd);
    }
}

// Nothing of the paths or methods shows before a login: 404 and 405 come after it.
TEST_F(HttpServerTest, BasicAuthenticationComesBeforeEverythingButTheProtocol) {
    Start(std::string("basic_auth_users:\n  prometheus: ") + LedgerHash + "\n");
    struct Case {
        std::string request_line;
        std::string login; // the Authorization header line, or none
        int status;
    };
    const std::string wrong = "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTg=\r\n";
    const Case cases[] = {
        {"GET /metrics", "", 401},
        {"GET /", "", 401},
        {"GET /-/healthy", "", 401},
        {"GET /nowhere", "", 401},
        {"POST /metrics", "", 401},
        {"GET /metrics%00", "", 401},
        {"GET /metrics", wrong, 401},
        {"GET /nowhere", wrong, 401},
        {"DELETE /", wrong, 401},
        {"GET /metrics", LedgerLogin, 200},
        {"GET /", LedgerLogin, 200},
        {"GET /-/healthy", LedgerLogin, 200},
        {"GET /nowhere", LedgerLogin, 404},
        {"GET /metrics%00", LedgerLogin, 404},
        {"POST /metrics", LedgerLogin, 405},
    };
    for (const Case& each : cases) {
        HttpAnswer answer = Exchange(
            port_, each.request_line + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + each.login + "\r\n");
        EXPECT_EQ(answer.status, each.status) << each.request_line << " " << each.login;
        if (each.status == 401) {
            EXPECT_EQ(answer.headers["www-authenticate"].rfind("Basic realm=", 0), 0U) << each.request_line;
        }
    }
    // The protocol's own errors come first: they say nothing of the paths.
    EXPECT_EQ(Exchange(port_, "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n").status, 400);
    EXPECT_EQ(scrapes_, 1);
    // A login is kept with its connection's later requests.
    HttpClient client(port_);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.Send(std::string("GET /metrics HTTP/1.1\r\nHost: x\r\n") + LedgerLogin + "\r\n"));
        EXPECT_EQ(client.Read().status, 200);
    }
}

TEST_F(HttpServerTest, TlsThatCannotBeSetUpStopsTheStart) {
    folder_.Write("web.yml", "tls_server_config:\n  cert_file: missing.crt\n  key_file: missing.key\n");
    std::string error;
    ASSERT_TRUE(WebConfig::Load(folder_ / "web.yml", &config_, &error)) << error;
    HttpServer server(Nothing, config_);
    EXPECT_FALSE(server.Start("127.0.0.1", 0, &error));
    EXPECT_NE(error.find("missing.crt"), std::string::npos) << error;
}

TEST_F(HttpServerTest, AnAddressInUseIsReported) {
    Start();
    HttpServer second(Nothing, config_);
    std::string error;
    EXPECT_FALSE(second.Start("127.0.0.1", port_, &error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(port_)), std::string::npos) << error;
}

} // namespace
