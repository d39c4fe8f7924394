// What one monitor's tick costs the server: the CPU time of every server process (the
// backend, and the parallel workers a count(*) starts, which the postmaster reaps) over
// three tables of 10^6 rows and over three of 10^4, at several EXACT COUNT LIMITs.
//
// The engine waits for every answer, as dbengine's does, so that every tick counts.
//
// Goal: by default, at most about 10 ms of server CPU a tick on tables of 10^6 rows,
// while tables of 10^4 rows are still counted exactly.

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
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pgtest::PgCluster;
using pgtest::PgSql;

// The fields of /proc/<pid>/stat after the command's name: state is the first.
std::vector<std::string> StatFields(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return fields;
    }
    std::istringstream rest(text.substr(close + 2));
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// CPU seconds of the postmaster `server`, the children it reaped and those still running.
double ServerCpuSeconds(const std::string& server) {
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double total = 0;
    const std::vector<std::string> own = StatFields(server);
    if (own.size() > 14) {
        // utime, stime, cutime, cstime are fields 14 to 17 of the whole line.
        total += std::stod(own[11]) + std::stod(own[12]) + std::stod(own[13]) + std::stod(own[14]);
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::vector<std::string> fields = StatFields(pid);
        if (fields.size() > 12 && fields[1] == server) {
            total += std::stod(fields[11]) + std::stod(fields[12]);
        }
    }
    return total / tick;
}

class BillBench {
public:
    static BillBench& Instance() {
        static BillBench bench;
        return bench;
    }

    const std::vector<long>& Limits() const { return limits_; }

    // An engine with an open database whose alias has `limit`, and three cursors on the
    // tables of `rows` rows.
    struct Monitor {
        std::unique_ptr<engine::Engine> engine =
            engine::CreateEngineWith({"server_bill_bench", std::chrono::milliseconds(0)});
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        std::vector<engine::CursorHandle> cursors;
    };
    std::unique_ptr<Monitor> Open(long limit, int rows) {
        auto monitor = std::make_unique<Monitor>();
        engine::SessionHandle session = engine::SessionHandle::Null;
        const std::string alias = limit < 0 ? "Default" : "Limit" + std::to_string(limit);
        if (engine::StartSession(*monitor->engine, &session) != engine::code::Ok ||
            engine::OpenNamedDatabase(*monitor->engine, alias, PgCluster::AdminUser, {},
                                      &monitor->database) != engine::code::Ok) {
            throw std::runtime_error("cannot open " + alias);
        }
        for (const char* part : {"a", "b", "c"}) {
            engine::OpenTableArgs args;
            args.database = monitor->database;
            args.table_name = "rows_" + std::to_string(rows) + "_" + part + ".DB";
            engine::CursorHandle cursor = engine::CursorHandle::Null;
            if (engine::OpenTableOrReadOnly(*monitor->engine, args, &cursor) != engine::code::Ok) {
                throw std::runtime_error("cannot open " + args.table_name);
            }
            monitor->cursors.push_back(cursor);
        }
        return monitor;
    }

    std::string Postmaster() {
        const std::string backend = direct_->Scalar("SELECT pg_backend_pid()");
        return StatFields(backend).at(1);
    }

private:
    BillBench() {
        for (const int rows : {10'000, 1'000'000}) {
            for (const char* part : {"a", "b", "c"}) {
                const std::string table = "rows_" + std::to_string(rows) + "_" + part;
                PgSql(cluster_, "postgres")
                    .Exec("CREATE TABLE " + table + " (id int, name text); INSERT INTO " + table +
                          " SELECT i, 'row ' || i FROM generate_series(1, " + std::to_string(rows) + ") i");
                PgSql(cluster_, "postgres").Exec("VACUUM ANALYZE " + table);
            }
        }
        direct_ = std::make_unique<PgSql>(cluster_, "postgres");
        std::string pattern = (std::filesystem::temp_directory_path() / "server-bill-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        std::ofstream aliases(folder_ + "/aliases.conf");
        const auto write = [&](const std::string& name, const std::string& extra) {
            aliases << "[" << name << "]\nTYPE = POSTGRESQL\nSERVER NAME = " << cluster_.SocketFolder()
                    << "\nPORT = " << cluster_.PortText()
                    << "\nDATABASE NAME = postgres\nUSER NAME = " << PgCluster::AdminUser << "\n"
                    << extra << "\n";
        };
        write("Default", "");
        for (const long limit : limits_) {
            write("Limit" + std::to_string(limit), "EXACT COUNT LIMIT = " + std::to_string(limit) + "\n");
        }
        aliases.close();
        ::setenv("DBENGINE_CONFIG", (folder_ + "/aliases.conf").c_str(), 1);
    }
    ~BillBench() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PgCluster cluster_;
    std::unique_ptr<PgSql> direct_;
    std::string folder_;
    std::vector<long> limits_ = {1'000, 10'000, 100'000, 1'000'000};
};

// Ticks of one monitor: each of the three tables counted as the window counts them.
// Arguments: the EXACT COUNT LIMIT (-1 for the alias without one) and the tables' rows.
void TickBill(benchmark::State& state) {
    BillBench& bench = BillBench::Instance();
    const std::unique_ptr<BillBench::Monitor> monitor =
        bench.Open(static_cast<long>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string server = bench.Postmaster();
    std::int32_t shown = 0;
    const double before = ServerCpuSeconds(server);
    for (auto _ : state) {
        for (const engine::CursorHandle cursor : monitor->cursors) {
            shown = engine::CountRecords(*monitor->engine, cursor);
            benchmark::DoNotOptimize(shown);
        }
    }
    const double spent = ServerCpuSeconds(server) - before;
    state.counters["server_cpu_ms_per_tick"] = 1000.0 * spent / static_cast<double>(state.iterations());
    std::string label = "shows " + std::to_string(shown);
    engine::ErrorEntry entry;
    for (int i = 1; shown < 0 && monitor->engine->GetErrorEntry(i, &entry) != engine::code::Ok; ++i) {
        label += "; " + entry.context;
    }
    state.SetLabel(label);
    monitor->engine->Exit();
}

} // namespace

BENCHMARK(TickBill)
    ->ArgsProduct({{-1, 1'000, 10'000, 100'000, 1'000'000}, {10'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
