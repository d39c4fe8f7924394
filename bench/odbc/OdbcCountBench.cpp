// The ODBC driver's counts of MariaDB tables of 10^4, 10^6 and 10^7 rows over the Unix
// socket, beside the same SELECT COUNT(*) through the `mariadb` client and through a
// bare ODBC program, and a bare ODBC round trip (SELECT 1); one whole tick (three counts
// as the monitor makes them, with the monitor's settings) over three tables of each size,
// by an engine that waits for every answer as dbengine's does (one that waits as the
// window does answers back-to-back ticks from its quarter of a second, and then at once);
// and the worst time one tick holds the caller while the server is frozen (SIGSTOP). The
// single counts are measured by an engine that waits for every answer, with COUNT TIMEOUT
// and EXACT COUNT LIMIT above every table, so that the exact count is made at every size.
//
// Goals: the plain count within twice a bare round trip; the exact count within 1.1 times
// the server's own COUNT(*); no tick held past COUNT TIMEOUT + 10 ms, ever.

#include "CursorCounts.h"
#include "MariaClient.h"
#include "MariaDbServer.h"
#include "OdbcSql.h"
#include "engine/Engine.h"
#include "engine/FailureText.h"
#include "engine/TableAccess.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using odbctest::MariaDbServer;
using odbctest::OdbcSql;

const std::vector<int> Sizes = {10'000, 1'000'000, 10'000'000};
constexpr int CountTimeoutMs = 100;

std::string TableName(int rows) {
    return "rows_" + std::to_string(rows);
}

// An engine with an open database on the benchmark's server, and the cursors it opens.
class EngineSide {
public:
    EngineSide(const engine::EngineOptions& options, const std::string& alias)
        : engine_(engine::CreateEngineWith(options)) {
        engine::SessionHandle session = engine::SessionHandle::Null;
        if (engine::StartSession(*engine_, &session) != engine::code::Ok ||
            engine::OpenNamedDatabase(*engine_, alias, "root", {}, &database_) != engine::code::Ok) {
            throw std::runtime_error("cannot open the ODBC database " + alias);
        }
    }
    ~EngineSide() {
        engine_->CloseDatabase(&database_);
        engine_->Exit();
    }
    EngineSide(const EngineSide&) = delete;
    EngineSide& operator=(const EngineSide&) = delete;

    engine::Engine& Engine() { return *engine_; }

    engine::CursorHandle Cursor(const std::string& table) {
        engine::OpenTableArgs args;
        args.database = database_;
        args.table_name = table + ".DB";
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        if (const engine::Result result = engine::OpenTableOrReadOnly(*engine_, args, &cursor);
            result != engine::code::Ok) {
            throw std::runtime_error("cannot open " + table + ": " + engine::FailureText(*engine_, result));
        }
        return cursor;
    }

private:
    std::unique_ptr<engine::Engine> engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
};

// The server, its tables (filled and analysed once per run), and two engines on it
// through a private odbc.ini: one that measures, which waits for every count and counts
// exactly at every size, and one set up as the monitor is, for the ticks.
class Bench {
public:
    static Bench& Instance() {
        static Bench bench;
        return bench;
    }

    MariaDbServer& Server() { return *server_; }
    OdbcSql& Direct() { return *direct_; }
    MariaClient& Client() { return *client_; }
    EngineSide& Measuring() { return *measuring_; }
    EngineSide& Monitor() { return *monitor_; }
    EngineSide& Waiting() { return *waiting_; }

private:
    Bench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "odbc-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        ::setenv("ODBCSYSINI", folder_.c_str(), 1);
        ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
        std::ofstream(folder_ + "/odbcinst.ini")
            << "[MariaDB]\nDriver = " << odbctest::OdbcDriverLibrary("libmaodbc.so") << "\n";
        server_ = std::make_unique<MariaDbServer>();
        std::ofstream(folder_ + "/odbc.ini")
            << "[bench]\nDriver = MariaDB\nSOCKET = " << server_->Socket() << "\nDATABASE = bench\n";
        OdbcSql(server_->AdminConnection()).Exec("CREATE DATABASE bench");
        {
            // The sequence tables that fill the rows live in the session's database.
            OdbcSql setup(server_->AdminConnection() + "DATABASE=bench;");
            for (const int rows : Sizes) {
                setup.Exec("CREATE TABLE " + TableName(rows) + " (id INTEGER PRIMARY KEY, name VARCHAR(20))");
                setup.Exec("INSERT INTO " + TableName(rows) +
                           " SELECT seq, CONCAT('row ', seq) FROM seq_1_to_" + std::to_string(rows));
                setup.Exec("ANALYZE TABLE " + TableName(rows));
            }
        }
        direct_ = std::make_unique<OdbcSql>(server_->AdminConnection() + "DATABASE=bench;");
        client_ = std::make_unique<MariaClient>(server_->Socket());
        client_->Ask("USE bench; SELECT 1");
        std::ofstream(folder_ + "/aliases.conf")
            << "[Measure]\nTYPE = ODBC\nODBC DSN = bench\nCOUNT TIMEOUT = 600000\nEXACT COUNT LIMIT = "
               "100000000\n"
            << "[Vorn2002]\nTYPE = ODBC\nODBC DSN = bench\nCOUNT TIMEOUT = " << CountTimeoutMs << "\n";
        ::setenv("DBENGINE_CONFIG", (folder_ + "/aliases.conf").c_str(), 1);
        engine::EngineOptions waits{"odbc_bench"};
        waits.count_wait_per_second = std::chrono::milliseconds(0);
        measuring_ = std::make_unique<EngineSide>(waits, "Measure");
        monitor_ = std::make_unique<EngineSide>(engine::EngineOptions{"odbc_bench"}, "Vorn2002");
        waiting_ = std::make_unique<EngineSide>(waits, "Vorn2002");
    }
    ~Bench() {
        waiting_.reset();
        monitor_.reset();
        measuring_.reset();
        client_.reset();
        direct_.reset();
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::unique_ptr<MariaDbServer> server_;
    std::unique_ptr<OdbcSql> direct_;
    std::unique_ptr<MariaClient> client_;
    std::unique_ptr<EngineSide> measuring_;
    std::unique_ptr<EngineSide> monitor_;
    std::unique_ptr<EngineSide> waiting_;
};

void BareRoundTrip(benchmark::State& state) {
    OdbcSql& direct = Bench::Instance().Direct();
    for (auto _ : state) {
        benchmark::DoNotOptimize(direct.Number("SELECT 1"));
    }
}

void BareOdbcCount(benchmark::State& state) {
    OdbcSql& direct = Bench::Instance().Direct();
    const std::string sql = "SELECT COUNT(*) FROM " + TableName(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(direct.Number(sql));
    }
}

void ClientCount(benchmark::State& state) {
    MariaClient& client = Bench::Instance().Client();
    const std::string sql = "SELECT COUNT(*) FROM " + TableName(static_cast<int>(state.range(0)));
    std::string answer;
    for (auto _ : state) {
        answer = client.Ask(sql);
    }
    state.SetLabel(answer + " rows");
}

void ExactCount(benchmark::State& state) {
    cursorcounts::Count(state, Bench::Instance().Measuring(), TableName(static_cast<int>(state.range(0))),
                        true);
}

void PlainCount(benchmark::State& state) {
    cursorcounts::Count(state, Bench::Instance().Measuring(), TableName(static_cast<int>(state.range(0))),
                        false);
}

// Three tables of one size, counted as a tick counts them: exact, else plain, else -1.
void Tick(benchmark::State& state) {
    const std::string table = TableName(static_cast<int>(state.range(0)));
    cursorcounts::Tick(state, Bench::Instance().Waiting(), {table, table, table});
}

// Ticks over three tables while the server is frozen, one every 1.5 s as the window
// makes them; the counter is the worst time one tick held the caller. The tables are
// three different ones, as the window's are: counts of one table share their answer, so
// three cursors on one table would each wait for the same late answer in turn.
void FrozenTick(benchmark::State& state) {
    Bench& bench = Bench::Instance();
    EngineSide& monitor = bench.Monitor();
    std::vector<engine::CursorHandle> cursors;
    for (const int rows : Sizes) {
        cursors.push_back(monitor.Cursor(TableName(rows)));
    }
    bench.Server().Freeze();
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const engine::CursorHandle cursor : cursors) {
            benchmark::DoNotOptimize(engine::CountRecords(monitor.Engine(), cursor));
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        worst = std::max(worst, took.count() * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500) - took);
    }
    bench.Server().Thaw();
    state.counters["worst_ms"] = worst;
    state.counters["bound_ms"] = CountTimeoutMs + 10;
    for (engine::CursorHandle& cursor : cursors) {
        monitor.Engine().CloseCursor(&cursor);
    }
}

} // namespace

BENCHMARK(BareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClientCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareOdbcCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExactCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrozenTick)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
