#include "HttpExchange.h"
#include "MetricsText.h"
#include "PgCluster.h"
#include "PgSql.h"
#include "PxWriter.h"
#include "ServeProcess.h"
#include "TempFolder.h"
#include "ToolProcess.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// dbengine serve with the real stack: Debian's Prometheus scraping it while tables grow,
// and a PostgreSQL server that stops, comes back and freezes under it.
namespace {

using namespace std::chrono_literals;
using tables::test::PxWriter;

// A port that was free a moment ago, for a program that must be told its port.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Each table's value in a Prometheus API answer of an instant query.
std::map<std::string, long long> ValuesByTable(const std::string& json) {
    std::map<std::string, long long> values;
    const std::regex series(R"x("table":"([^"]*)"\},"value":\[[0-9.e+]+,"([0-9.e+]+)"\])x");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), series); it != std::sregex_iterator();
         ++it) {
        values[(*it)[1]] = static_cast<long long>(std::stod((*it)[2]));
    }
    return values;
}

bool Eventually(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

TEST(StackTest, PrometheusSeesEachTableGrowWhileAWriterAppends) {
    TempFolder folder;
    const std::string data = folder / "data";
    std::filesystem::create_directories(data);
    const char* tables[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
    for (const char* table : tables) {
        ASSERT_TRUE(PxWriter::Create(data + "/" + table, 10));
    }
    folder.Write("aliases.conf", "[Vorn2002]\nPATH = " + data + "\n");
    ::setenv("DBENGINE_CONFIG", (folder / "aliases.conf").c_str(), 1);
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1"}, folder / "serve.err");
    ::unsetenv("DBENGINE_CONFIG");
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.Log();

    const int prometheus_port = FreePort();
    folder.Write("prometheus.yml", "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                   "rule_files:\n  - " PROJECT_DOC "/monitoring/dbengine-alerts.yml\n"
                                   "scrape_configs:\n  - job_name: dbengine\n    static_configs:\n"
                                   "      - targets: ['127.0.0.1:" +
                                       std::to_string(port) + "']\n");
    ToolProcess prometheus("/usr/bin/prometheus",
                           {"--config.file=" + (folder / "prometheus.yml"),
                            "--storage.tsdb.path=" + (folder / "tsdb"),
                            "--web.listen-address=127.0.0.1:" + std::to_string(prometheus_port)},
                           folder / "prometheus.err");

    // The writer appends to every table as the programs that fill them do.
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        while (writing) {
            for (const char* table : tables) {
                PxWriter::Append(data + "/" + table, 3);
            }
            std::this_thread::sleep_for(300ms);
        }
    });
    const auto query = [&](const std::string& expression) {
        return Get(prometheus_port, "/api/v1/query?query=" + expression).body;
    };
    std::map<std::string, long long> first;
    EXPECT_TRUE(Eventually([&] {
        return (first = ValuesByTable(query("dbengine_table_records"))).size() == 3;
    })) << folder.Read("prometheus.err");
    std::map<std::string, long long> later;
    EXPECT_TRUE(Eventually([&] {
        later = ValuesByTable(query("dbengine_table_records"));
        return later.size() == 3 && std::all_of(later.begin(), later.end(), [&](const auto& entry) {
                   return entry.second > first[entry.first] + 10;
               });
    })) << query("dbengine_table_records");
    EXPECT_EQ(ValuesByTable(query("dbengine_table_up")).size(), 3U);
    EXPECT_NE(query("up").find(R"("job":"dbengine"},"value":[)"), std::string::npos) << query("up");
    // Prometheus loaded the rules and nothing fires while the tables grow.
    const std::string rules = Get(prometheus_port, "/api/v1/rules").body;
    EXPECT_NE(rules.find("DbengineTableNotGrowing"), std::string::npos) << rules;
    EXPECT_EQ(Get(prometheus_port, "/api/v1/alerts").body.find("firing"), std::string::npos);

    writing = false;
    writer.join();
    prometheus.Signal(SIGTERM);
    EXPECT_TRUE(prometheus.Wait(20s).has_value());
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().Wait(10s), 0);
}

class ServerStackTest : public testing::Test {
protected:
    void SetUp() override {
        pgtest::PgSql(cluster_, "postgres").Exec("CREATE DATABASE serve_test");
        admin_ = std::make_unique<pgtest::PgSql>(cluster_, "serve_test");
        admin_->Exec(
            "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 1000)");
        folder_.Write("aliases.conf",
                      "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster_.SocketFolder() +
                          "\nPORT = " + cluster_.PortText() +
                          "\nDATABASE NAME = serve_test\nUSER NAME = " + pgtest::PgCluster::AdminUser +
                          // Longer than a round's interval, so that a server
                          // that does not answer holds the round past its deadline.
                          "\nCOUNT TIMEOUT = 4000\n");
        ::setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
        serve_ = std::make_unique<ServeProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--interval", "1", "Vorn2002:TakipData.DB"},
            folder_ / "serve.err");
        ::unsetenv("DBENGINE_CONFIG");
        port_ = serve_->Port();
        ASSERT_GT(port_, 0) << serve_->Log();
    }

    // The table's samples as a scrape gives them, and how long the scrape took.
    std::map<std::string, std::string> Scrape(const std::string& metric) {
        const HttpAnswer answer = Get(port_, "/metrics");
        slowest_ = std::max(slowest_, answer.took);
        return Samples(answer.body, metric);
    }
    bool UpBecomes(const std::string& value, std::chrono::seconds limit = 30s) {
        return Eventually(
            [&] {
                const auto up = Scrape("dbengine_table_up");
                return up.count(Table) != 0 && up.at(Table) == value;
            },
            limit);
    }

    static constexpr const char* Table = R"(alias="Vorn2002",table="TakipData.DB")";
    pgtest::PgCluster cluster_;
    TempFolder folder_;
    std::unique_ptr<pgtest::PgSql> admin_;
    std::unique_ptr<ServeProcess> serve_;
    int port_ = 0;
    std::chrono::steady_clock::duration slowest_{};
};

TEST_F(ServerStackTest, AServerThatStopsIsSeenDownAndCountedAgainWhenItReturns) {
    ASSERT_TRUE(UpBecomes("1")) << serve_->Log();
    EXPECT_EQ(Scrape("dbengine_table_records").at(Table), "1000");
    admin_.reset();
    cluster_.Stop();
    EXPECT_TRUE(UpBecomes("0")) << serve_->Log();
    EXPECT_EQ(Scrape("dbengine_table_records").count(Table), 0U);
    cluster_.Start();
    admin_ = std::make_unique<pgtest::PgSql>(cluster_, "serve_test");
    admin_->Exec("INSERT INTO \"TakipData\" SELECT generate_series(1, 5)");
    EXPECT_TRUE(UpBecomes("1")) << serve_->Log();
    EXPECT_TRUE(Eventually([&] { return Scrape("dbengine_table_records")[Table] == "1005"; }));
    // Every scrape was answered from the last results, whatever the server was doing.
    EXPECT_LT(slowest_, 1s);
    serve_->Process().Signal(SIGTERM);
    EXPECT_EQ(serve_->Process().Wait(10s), 0);
}

TEST_F(ServerStackTest, AFrozenServerIsMarkedDownAtTheRoundsDeadline) {
    ASSERT_TRUE(UpBecomes("1")) << serve_->Log();
    // The server process that serves the exporter's session stops answering.
    const std::string backend = admin_->Scalar(
        "SELECT pid FROM pg_stat_activity WHERE datname = 'serve_test' AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'");
    ASSERT_FALSE(backend.empty());
    const pid_t frozen = std::stoi(backend);
    ASSERT_EQ(::kill(frozen, SIGSTOP), 0);
    // Down within a round's interval of the freeze, told as a round that passed its deadline.
    EXPECT_TRUE(UpBecomes("0", 5s)) << serve_->Log();
    const auto failure = Scrape("dbengine_table_failure_info");
    EXPECT_EQ(failure.count(std::string(Table) + R"(,code="none",reason="Overdue")"), 1U)
        << testing::PrintToString(failure) << serve_->Log();
    EXPECT_EQ(Scrape("dbengine_table_records").count(Table), 0U);
    EXPECT_LT(slowest_, 1s);
    ::kill(frozen, SIGCONT);
    EXPECT_TRUE(UpBecomes("1")) << serve_->Log();
    serve_->Process().Signal(SIGTERM);
    EXPECT_EQ(serve_->Process().Wait(15s), 0);
}

} // namespace
