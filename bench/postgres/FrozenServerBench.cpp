// How long a tick holds its caller when the server freezes (every backend of the engine
// stopped with SIGSTOP, as a server stuck on its disk): the window's engine, which waits
// for servers at most 250 ms a second, beside an engine that waits as long as the alias's
// timeouts allow, as the window did before its counts moved to a thread of their own.
// Each tick counts three tables as the window does, one second after the one before.
//
// Goal: the window's longest tick stays within 250 ms (and a little scheduling) whatever
// COUNT TIMEOUT says; the unbounded engine shows what that bound saves.

#include "PgCluster.h"
#include "PgSql.h"
#include "engine/Engine.h"
#include "engine/TableAccess.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using pgtest::PgCluster;
using pgtest::PgSql;

constexpr const char* BenchName = "frozen_server_bench";

class FrozenBench {
public:
    static FrozenBench& Instance() {
        static FrozenBench bench;
        return bench;
    }

    PgSql& Direct() { return *direct_; }

    // Stops every backend of this benchmark's engines that is not stopped yet.
    void FreezeAll() {
        std::istringstream pids(direct_->Scalar(
            "SELECT string_agg(pid::text, ' ') FROM pg_stat_activity WHERE application_name = '" +
            std::string(BenchName) + "'"));
        for (std::string pid; pids >> pid;) {
            if (frozen_.insert(std::stoi(pid)).second) {
                ::kill(std::stoi(pid), SIGSTOP);
            }
        }
    }
    void ThawAll() {
        for (const int pid : frozen_) {
            ::kill(pid, SIGCONT);
        }
        frozen_.clear();
    }

private:
    FrozenBench() {
        for (const char* part : {"a", "b", "c"}) {
            PgSql(cluster_, "postgres")
                .Exec(std::string("CREATE TABLE frozen_") + part +
                      " AS SELECT generate_series(1, 1000) AS id");
        }
        direct_ = std::make_unique<PgSql>(cluster_, "postgres");
        std::string pattern = (std::filesystem::temp_directory_path() / "frozen-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        std::ofstream aliases(folder_ + "/aliases.conf");
        for (const int timeout : {100, 3000, 600000}) {
            aliases << "[Timeout" << timeout
                    << "]\nTYPE = POSTGRESQL\nSERVER NAME = " << cluster_.SocketFolder()
                    << "\nPORT = " << cluster_.PortText()
                    << "\nDATABASE NAME = postgres\nUSER NAME = " << PgCluster::AdminUser
                    << "\nCOUNT TIMEOUT = " << timeout << "\n\n";
        }
        aliases.close();
        ::setenv("DBENGINE_CONFIG", (folder_ + "/aliases.conf").c_str(), 1);
    }
    ~FrozenBench() {
        ThawAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PgCluster cluster_;
    std::unique_ptr<PgSql> direct_;
    std::string folder_;
    std::set<int> frozen_;
};

// Arguments: the engine's wait a second in milliseconds (0: unbounded) and COUNT TIMEOUT.
void FrozenTick(benchmark::State& state) {
    FrozenBench& bench = FrozenBench::Instance();
    const auto budget = std::chrono::milliseconds(state.range(0));
    const std::unique_ptr<engine::Engine> engine = engine::CreateEngineWith({BenchName, budget});
    engine::SessionHandle session = engine::SessionHandle::Null;
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    const std::string alias = "Timeout" + std::to_string(state.range(1));
    if (engine::StartSession(*engine, &session) != engine::code::Ok ||
        engine::OpenNamedDatabase(*engine, alias, PgCluster::AdminUser, {}, &database) != engine::code::Ok) {
        state.SkipWithError("cannot open the database");
        return;
    }
    std::vector<engine::CursorHandle> cursors;
    for (const char* part : {"a", "b", "c"}) {
        engine::OpenTableArgs args;
        args.database = database;
        args.table_name = std::string("frozen_") + part + ".DB";
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        engine::OpenTableOrReadOnly(*engine, args, &cursor);
        cursors.push_back(cursor);
    }
    double longest = 0;
    int shown = 0;
    for (auto _ : state) {
        bench.FreezeAll();
        const Clock::time_point start = Clock::now();
        for (const engine::CursorHandle cursor : cursors) {
            shown = engine::CountRecords(*engine, cursor);
            benchmark::DoNotOptimize(shown);
        }
        const double held = std::chrono::duration<double>(Clock::now() - start).count();
        longest = std::max(longest, held);
        state.SetIterationTime(held);
        std::this_thread::sleep_until(start + std::chrono::seconds(1));
    }
    state.counters["longest_tick_ms"] = 1000.0 * longest;
    state.SetLabel("last count shown " + std::to_string(shown));
    bench.ThawAll();
    engine->Exit();
}

} // namespace

BENCHMARK(FrozenTick)
    ->Args({250, 100})
    ->Args({250, 3000})
    ->Args({250, 600000})
    ->Args({0, 100})
    ->Args({0, 3000})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
