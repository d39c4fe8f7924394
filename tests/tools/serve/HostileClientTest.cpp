#include "HttpExchange.h"
#include "TempFolder.h"
#include "dbengine/serve/BasicAuth.h"
#include "dbengine/serve/HttpServer.h"
#include "dbengine/serve/WebConfig.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The exporter's HTTP side against clients that mean it harm, each on loopback addresses
// of its own (127.0.0.0/8 all reaches the listener on 127.0.0.1): many connections that say
// nothing, requests whose headers come a line at a time and never end, crowds from many
// addresses, and floods of wrong passwords, while a well-behaved scraper is timed. The
// bounds on its times are generous: they prove it is not held up, and the benchmark gives
// the figures.
namespace {

using namespace std::chrono_literals;
using dbengine::ExpositionFormat;
using dbengine::HttpServer;
using dbengine::WebConfig;

// prometheus:Sesame-Ledger-9, at bcrypt's cost 10, which takes tens of milliseconds.
constexpr const char* LedgerHash = "$2b$10$4kVMi.mU1c0aDi6j/hjgP.AlboH7rER3.iyNVQ8Q8BWwX.vyrkpGO";
constexpr const char* LedgerLogin = "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=\r\n";
constexpr const char* WrongLogin = "Authorization: Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTg=\r\n";
constexpr const char* Scrape = "GET /metrics HTTP/1.1\r\nHost: x\r\n";

// The connections a test holds, closed at its end.
struct Held {
    std::vector<int> fds;
    ~Held() {
        for (const int fd : fds) {
            ::close(fd);
        }
    }
    // Opens `count` connections from `from` without waiting for each; then waits until
    // every one has been taken by the kernel (or refused).
    void Open(int port, const std::string& from, int count) {
        const std::size_t first = fds.size();
        for (int i = 0; i < count; ++i) {
            const int fd = OpenConnection(port, from, false);
            ASSERT_GE(fd, 0) << "connection " << i << " from " << from;
            fds.push_back(fd);
        }
        for (std::size_t i = first; i < fds.size(); ++i) {
            pollfd ready{fds[i], POLLOUT, 0};
            ::poll(&ready, 1, 5000);
        }
    }
    // How many of them the server has closed.
    int Closed() const {
        int closed = 0;
        for (const int fd : fds) {
            closed += ClosedWithin(fd, 0ms) ? 1 : 0;
        }
        return closed;
    }
};

class HostileClientTest : public testing::Test {
protected:
    void SetUp() override {
        // Thousands of connections, each end of which is a descriptor of this process.
        rlimit files{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8192));
        ::setrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < 5000) {
            GTEST_SKIP() << "only " << files.rlim_cur << " open files are allowed";
        }
    }

    void Start(HttpServer::Limits limits, const std::string& web = {}) {
        if (!web.empty()) {
            folder_.Write("web.yml", web);
            std::string error;
            ASSERT_TRUE(WebConfig::Load(folder_ / "web.yml", &config_, &error)) << error;
        }
        server_ = std::make_unique<HttpServer>(
            [page = std::make_shared<const std::string>("m 1\n")](ExpositionFormat::Kind) { return page; },
            config_, limits);
        std::string error;
        ASSERT_TRUE(server_->Start("127.0.0.1", 0, &error)) << error;
        port_ = server_->Port();
    }

    // The slowest of `count` scrapes on one kept connection; a minute when one fails.
    std::chrono::steady_clock::duration SlowestScrape(int count, const std::string& login = {}) {
        HttpClient client(port_);
        std::chrono::steady_clock::duration slowest{};
        for (int i = 0; i < count; ++i) {
            if (!client.Send(Scrape + login + "\r\n")) {
                return 1min;
            }
            const HttpAnswer answer = client.Read(false, 10s);
            if (answer.status != 200) {
                return 1min;
            }
            slowest = std::max(slowest, answer.took);
        }
        return slowest;
    }

    TempFolder folder_;
    WebConfig config_;
    std::unique_ptr<HttpServer> server_;
    int port_ = 0;
};

TEST_F(HostileClientTest, ThousandsOfSilentAndSlowConnectionsDoNotHoldUpAScrape) {
    Start({});
    Held slow;
    Held silent;
    slow.Open(port_, "127.0.0.2", 1000);
    silent.Open(port_, "127.0.0.3", 1000);
    // The start of a request, whose headers never end.
    for (const int fd : slow.fds) {
        ::send(fd, Scrape, std::strlen(Scrape), MSG_NOSIGNAL);
    }
    EXPECT_LT(SlowestScrape(50), 1s);
    // Each address has its share of the listener and no more; the rest were closed at once.
    const HttpServer::Limits limits;
    EXPECT_LE(server_->Connections(), 2 * limits.connections_per_client + 1);
    EXPECT_GE(slow.Closed(), 1000 - static_cast<int>(limits.connections_per_client));
    EXPECT_GE(silent.Closed(), 1000 - static_cast<int>(limits.connections_per_client));
}

// The deadline counts from a request's first byte, whatever comes after it; a connection
// that only waits for its next request is not held to it.
TEST_F(HostileClientTest, ARequestWhoseHeadersDripIsCutOffAtItsDeadline) {
    HttpServer::Limits limits;
    limits.header_deadline = 1s;
    Start(limits);
    HttpClient waiting(port_);
    ASSERT_TRUE(waiting.Send(std::string(Scrape) + "\r\n"));
    ASSERT_EQ(waiting.Read().status, 200);

    HttpClient dripping(port_);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(dripping.Send(Scrape));
    bool cut = false;
    while (!cut && std::chrono::steady_clock::now() - began < 5s) {
        dripping.Send("X-Drip: 1\r\n");
        cut = dripping.ClosedWithin(200ms);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(cut);
    EXPECT_GE(took, 800ms);
    EXPECT_LT(took, 3s);
    // The connection that waited all along is still there, and answers.
    EXPECT_FALSE(waiting.ClosedWithin(0ms));
    ASSERT_TRUE(waiting.Send(std::string(Scrape) + "\r\n"));
    EXPECT_EQ(waiting.Read().status, 200);
}

// From many addresses, each within its share, the crowd fills the listener: then the
// connections that only wait are let go first, so that a new client is still served.
TEST_F(HostileClientTest, ACrowdFromManyAddressesCannotKeepANewClientOut) {
    HttpServer::Limits limits;
    limits.connections = 64;
    limits.connections_per_client = 8;
    Start(limits);
    Held crowd;
    for (int address = 10; address < 26; ++address) {
        crowd.Open(port_, "127.0.1." + std::to_string(address), 8);
    }
    EXPECT_LT(SlowestScrape(5), 10s);
    EXPECT_LE(server_->Connections(), 64U);
}

// Wrong passwords cost the checker's one thread; a scraper with the right login pays
// bcrypt once and is then answered from the cache, however long the flood lasts.
TEST_F(HostileClientTest, AFloodOfWrongPasswordsLeavesGoodScrapesFast) {
    Start({}, std::string("basic_auth_users:\n  prometheus: ") + LedgerHash + "\n");
    std::atomic<bool> flooding = true;
    std::atomic<int> refused = 0;
    std::atomic<int> busy = 0;
    std::vector<std::thread> flood;
    // Sixteen clients with a connection each, and one with eight, more than its share of
    // the checker.
    for (int connection = 1; connection <= 24; ++connection) {
        flood.emplace_back([&, connection] {
            while (flooding) {
                HttpClient client(port_, "127.0.2." + std::to_string(std::min(connection, 17)));
                while (flooding && client.Send(std::string(Scrape) + WrongLogin + "\r\n")) {
                    const int status = client.Read(false, 10s).status;
                    if (status == 0) {
                        break;
                    }
                    refused += status == 401 ? 1 : 0;
                    busy += status == 429 ? 1 : 0;
                }
            }
        });
    }
    std::this_thread::sleep_for(300ms);
    // The first login waits its turn at the checker, behind a check of each client's.
    EXPECT_LT(SlowestScrape(1, LedgerLogin), 10s);
    const auto began = std::chrono::steady_clock::now();
    const int refused_before = refused;
    EXPECT_LT(SlowestScrape(50, LedgerLogin), 1s);
    std::this_thread::sleep_for(1s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const int refused_during = refused - refused_before;
    flooding = false;
    for (std::thread& each : flood) {
        each.join();
    }
    // bcrypt ran one check at a time: no more wrong passwords were turned away than one
    // thread can check (with room for a slower machine), and the rest were told to wait.
    const auto one = std::chrono::steady_clock::now();
    dbengine::BasicAuth::Matches("Sesame-Ledger-8", LedgerHash);
    const double check = std::chrono::duration<double>(std::chrono::steady_clock::now() - one).count();
    EXPECT_LE(refused_during, 1.5 * seconds / check + 24) << refused_during << " in " << seconds << " s";
    EXPECT_GT(busy, 0);
}

} // namespace
