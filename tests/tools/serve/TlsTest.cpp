#include "TempFolder.h"
#include "dbengine/serve/HttpServer.h"
#include "dbengine/serve/WebConfig.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// The listener with tls_server_config, spoken to by curl with certificates that openssl
// makes for the test: a CA of its own, the server's certificate for 127.0.0.1 and a
// client's certificate, both signed by that CA.
namespace {

using dbengine::HttpServer;
using dbengine::WebConfig;

// Runs a shell command; its standard output.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

class TlsTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string dir = folder_.Path();
        const std::string script =
            "cd '" + dir +
            "' && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.crt "
            "-subj /CN=test-ca -days 2 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out "
            "server.csr "
            "-subj /CN=127.0.0.1 && "
            "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
            "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt "
            "-days 2 -extfile san.ext && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout client.key -out "
            "client.csr "
            "-subj /CN=prometheus && "
            "openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out client.crt -days "
            "2";
        ASSERT_EQ(std::system(("(" + script + ") >/dev/null 2>&1").c_str()), 0);
    }

    void Start(const std::string& extra) {
        folder_.Write("web.yml",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n" + extra);
        std::string error;
        ASSERT_TRUE(WebConfig::Load(folder_ / "web.yml", &config_, &error)) << error;
        server_ = std::make_unique<HttpServer>(
            [](dbengine::ExpositionFormat::Kind) { return std::make_shared<const std::string>("m 1\n"); },
            config_);
        ASSERT_TRUE(server_->Start("127.0.0.1", 0, &error)) << error;
        EXPECT_TRUE(server_->Tls());
    }

    // What curl gets for /metrics: the status, or 000 when there was no HTTP answer.
    std::string Status(const std::string& scheme, const std::string& options) {
        return Output("curl -s -o /dev/null -w '%{http_code}' --max-time 5 --cacert '" +
                      (folder_ / "ca.crt") + "' " + options + " " + scheme +
                      "://127.0.0.1:" + std::to_string(server_->Port()) + "/metrics");
    }
    std::string ClientCertificate() {
        return "--cert '" + (folder_ / "client.crt") + "' --key '" + (folder_ / "client.key") + "'";
    }

    TempFolder folder_;
    WebConfig config_;
    std::unique_ptr<HttpServer> server_;
};

TEST_F(TlsTest, TheListenerSpeaksTlsOnly) {
    Start("");
    EXPECT_EQ(Status("https", ""), "200");
    EXPECT_EQ(Status("https", "--tlsv1.3"), "200");
    EXPECT_EQ(Status("http", ""), "000");
    // The server's certificate is the one configured: without its CA curl refuses it.
    EXPECT_EQ(Output("curl -s -o /dev/null -w '%{http_code}' --max-time 5 https://127.0.0.1:" +
                     std::to_string(server_->Port()) + "/metrics"),
              "000");
}

TEST_F(TlsTest, TheVersionsAreLimitedAsConfigured) {
    Start("  min_version: TLS13\n");
    EXPECT_EQ(Status("https", "--tls-max 1.2"), "000");
    EXPECT_EQ(Status("https", "--tlsv1.3"), "200");
}

TEST_F(TlsTest, ClientCertificatesAreCheckedAgainstTheClientCa) {
    Start("  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n");
    EXPECT_EQ(Status("https", ClientCertificate()), "200");
    EXPECT_NE(Status("https", ""), "200");
    // A certificate of a CA the server does not trust is refused.
    ASSERT_EQ(
        std::system(("cd '" + folder_.Path() +
                     "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "
                     "stranger.key -out stranger.crt -subj /CN=stranger -days 2 >/dev/null 2>&1")
                        .c_str()),
        0);
    EXPECT_NE(Status("https", "--cert '" + (folder_ / "stranger.crt") + "' --key '" +
                                  (folder_ / "stranger.key") + "'"),
              "200");
}

TEST_F(TlsTest, ACertificateIsOptionalWhenOnlyCheckedIfGiven) {
    Start("  client_auth_type: VerifyClientCertIfGiven\n  client_ca_file: ca.crt\n");
    EXPECT_EQ(Status("https", ""), "200");
    EXPECT_EQ(Status("https", ClientCertificate()), "200");
}

} // namespace
