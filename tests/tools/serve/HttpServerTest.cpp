#include "dbengine/serve/HttpServer.h"

#include "HttpExchange.h"
#include "TempFolder.h"
#include "dbengine/serve/WebConfig.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The exporter's HTTP side, on a port of its own, spoken to byte by byte.
namespace {

using namespace std::chrono_literals;
using dbengine::ExpositionFormat;
using dbengine::HttpServer;
using dbengine::WebConfig;

std::shared_ptr<const std::string> Nothing(ExpositionFormat::Kind) {
    return std::make_shared<const std::string>();
}

constexpr const char* LedgerHash = "$2b$04$3gT1rg/m2P78u5douE1HY.aZ5.dS4VLkgdooy2AO/i5vFcwPX6ut6";
constexpr const char* LedgerLogin = "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=\r\n";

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

TEST_F(HttpServerTest, KnownPathsAnswerGetAndHeadAndNothingElse) {
    Start();
    struct Case {
        std::string request_line;
        int status;
        std::string type; // the start of Content-Type; empty to leave unchecked
        std::string body; // part of the body; empty for none at all
    };
    const Case cases[] = {
        {"GET /metrics", 200, "text/plain; version=0.0.4; charset=utf-8", "m 1\n"},
        {"GET /metrics?x=1", 200, "text/plain; version=0.0.4", "m 1\n"},
        {"HEAD /metrics", 200, "text/plain; version=0.0.4", ""},
        {"GET /", 200, "text/html", "href=\"/metrics\""},
        {"GET /-/healthy", 200, "text/plain", "OK"},
        {"POST /metrics", 405, "text/plain", "GET and HEAD"},
        {"PUT /", 405, "text/plain", "GET and HEAD"},
        {"DELETE /-/healthy", 405, "text/plain", "GET and HEAD"},
        {"OPTIONS /metrics", 405, "text/plain", "GET and HEAD"},
        {"GET /metrics/", 404, "text/plain", "Not found"},
        {"GET /../etc/passwd", 404, "", "Not found"},
        {"GET /index.html", 404, "text/plain", "Not found"},
    };
    for (const Case& each : cases) {
        HttpAnswer answer =
            Exchange(port_, each.request_line + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(answer.status, each.status) << each.request_line;
        if (!each.type.empty()) {
            EXPECT_EQ(answer.headers["content-type"].rfind(each.type, 0), 0U) << each.request_line;
        }
        if (each.body.empty()) {
            EXPECT_TRUE(answer.body.empty()) << each.request_line << ": " << answer.body;
        } else {
            EXPECT_NE(answer.body.find(each.body), std::string::npos)
                << each.request_line << ": " << answer.body;
        }
    }
    EXPECT_EQ(
        Exchange(port_, "POST /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").headers["allow"],
        "GET, HEAD");
    // Only the scrapes that asked for the metrics with GET or HEAD reached them.
    EXPECT_EQ(scrapes_, 3);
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
    // More idle connections than the server has threads for requests.
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const HttpAnswer answer = Get(port_, "/metrics");
    EXPECT_EQ(answer.status, 200);
    EXPECT_LT(answer.took, 3s);
    for (const int fd : idle) {
        ::close(fd);
    }
}

TEST_F(HttpServerTest, BasicAuthenticationGuardsEveryPath) {
    Start(std::string("basic_auth_users:\n  prometheus: ") + LedgerHash + "\n");
    for (const char* path : {"/metrics", "/", "/-/healthy"}) {
        HttpAnswer refused = Get(port_, path);
        EXPECT_EQ(refused.status, 401) << path;
        EXPECT_EQ(refused.headers["www-authenticate"].rfind("Basic realm=", 0), 0U) << path;
        EXPECT_EQ(Get(port_, path, "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTg=\r\n").status,
                  401)
            << path;
        EXPECT_EQ(Get(port_, path, LedgerLogin).status, 200) << path;
    }
    EXPECT_EQ(scrapes_, 1);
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
