// The server driver's counts over the Unix socket, on tables of 10^4, 10^6 and 10^7 rows,
// beside a bare `SELECT 1` round trip and the server's own count(*) on a plain libpq
// session; and one whole tick (three counts as the monitor makes them) over three tables
// of each size, and over three tables one of which another session holds locked. The
// engine waits for every answer, as dbengine's does: a window's engine would answer most
// of these back-to-back counts with ServerBusy once its quarter of a second is spent.
//
// Goals: a tick over three tables of any size blocks the window at most 150 ms; a locked
// table costs a tick no more than its COUNT TIMEOUT (100 ms); the plain count takes at
// most twice a bare round trip; below the EXACT COUNT LIMIT the exact count takes at most
// 1.1 times the server's count(*).

#include "CursorCounts.h"
#include "PgCluster.h"
#include "PgSql.h"
#include "engine/Engine.h"
#include "engine/TableAccess.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pgtest::PgCluster;
using pgtest::PgSql;

const std::vector<int> Sizes = {10'000, 1'000'000, 10'000'000};

std::string TableName(int rows) {
    return "rows_" + std::to_string(rows);
}

// The cluster, its tables (filled and vacuumed once per run) and a started engine with an
// open database on it.
class Bench {
public:
    static Bench& Instance() {
        static Bench bench;
        return bench;
    }

    PgSql& Direct() { return *direct_; }
    engine::Engine& Engine() { return *engine_; }

    engine::CursorHandle Cursor(const std::string& table) {
        engine::OpenTableArgs args;
        args.database = database_;
        args.table_name = table + ".DB";
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        if (engine::OpenTableOrReadOnly(*engine_, args, &cursor) != engine::code::Ok) {
            throw std::runtime_error("cannot open " + table);
        }
        return cursor;
    }

    const PgCluster& Cluster() const { return cluster_; }

private:
    Bench() {
        {
            // The rows are written by a session that ends before the VACUUM, so that its
            // statistics are in before the VACUUM counts the table.
            for (const int rows : Sizes) {
                PgSql(cluster_, "postgres")
                    .Exec("CREATE TABLE " + TableName(rows) + " (id int, name text); INSERT INTO " +
                          TableName(rows) + " SELECT i, 'row ' || i FROM generate_series(1, " +
                          std::to_string(rows) + ") i");
                PgSql(cluster_, "postgres").Exec("VACUUM ANALYZE " + TableName(rows));
            }
        }
        direct_ = std::make_unique<PgSql>(cluster_, "postgres");
        std::string pattern = (std::filesystem::temp_directory_path() / "server-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        std::ofstream(folder_ + "/aliases.conf")
            << "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " << cluster_.SocketFolder()
            << "\nPORT = " << cluster_.PortText()
            << "\nDATABASE NAME = postgres\nUSER NAME = " << PgCluster::AdminUser << "\n";
        ::setenv("DBENGINE_CONFIG", (folder_ + "/aliases.conf").c_str(), 1);
        engine::SessionHandle session = engine::SessionHandle::Null;
        if (engine::StartSession(*engine_, &session) != engine::code::Ok ||
            engine::OpenNamedDatabase(*engine_, "Vorn2002", PgCluster::AdminUser, {}, &database_) !=
                engine::code::Ok) {
            throw std::runtime_error("cannot open the server database");
        }
    }
    ~Bench() {
        engine_->CloseDatabase(&database_);
        engine_->Exit();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PgCluster cluster_;
    std::unique_ptr<PgSql> direct_;
    std::unique_ptr<engine::Engine> engine_ =
        engine::CreateEngineWith({"server_bench", std::chrono::milliseconds(0)});
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    std::string folder_;
};

void BareRoundTrip(benchmark::State& state) {
    PgSql& direct = Bench::Instance().Direct();
    for (auto _ : state) {
        benchmark::DoNotOptimize(direct.Scalar("SELECT 1"));
    }
}

void ServerCount(benchmark::State& state) {
    PgSql& direct = Bench::Instance().Direct();
    const std::string sql = "SELECT count(*) FROM " + TableName(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(direct.Scalar(sql));
    }
}

void ExactCount(benchmark::State& state) {
    cursorcounts::Count(state, Bench::Instance(), TableName(static_cast<int>(state.range(0))), true);
}

void PlainCount(benchmark::State& state) {
    cursorcounts::Count(state, Bench::Instance(), TableName(static_cast<int>(state.range(0))), false);
}

// Three tables of one size, counted as a tick counts them: exact, else plain, else -1.
void Tick(benchmark::State& state) {
    const std::string table = TableName(static_cast<int>(state.range(0)));
    cursorcounts::Tick(state, Bench::Instance(), {table, table, table});
}

// A tick over the 10^4 table twice and a third table that a migration holds locked.
void TickWithALockedTable(benchmark::State& state) {
    Bench& bench = Bench::Instance();
    {
        PgSql setup(bench.Cluster(), "postgres");
        setup.Exec("CREATE TABLE IF NOT EXISTS migrating (id int)");
    }
    std::vector<engine::CursorHandle> cursors = {bench.Cursor(TableName(10'000)),
                                                 bench.Cursor(TableName(10'000)), bench.Cursor("migrating")};
    PgSql migration(bench.Cluster(), "postgres");
    migration.Exec("BEGIN; LOCK TABLE migrating IN ACCESS EXCLUSIVE MODE");
    for (auto _ : state) {
        for (const engine::CursorHandle cursor : cursors) {
            benchmark::DoNotOptimize(engine::CountRecords(bench.Engine(), cursor));
        }
    }
    migration.Exec("COMMIT");
    for (engine::CursorHandle& cursor : cursors) {
        bench.Engine().CloseCursor(&cursor);
    }
}

} // namespace

BENCHMARK(BareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(ServerCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExactCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCount)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TickWithALockedTable)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
