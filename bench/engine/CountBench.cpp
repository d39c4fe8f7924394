// The cost of one record count, on tables of 10, 10,000 and 1,000,000 records, beside
// what pxlib needs to open the same file and read its count. A count must not grow
// with the table: it reads the header only.

#include "PxWriter.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

namespace {

using tables::test::PxWriter;

// The tables, written once per run into a folder that is removed at exit.
class BenchTables {
public:
    static BenchTables& Instance() {
        static BenchTables tables;
        return tables;
    }

    const std::string& Folder() const { return folder_; }

    std::string Table(int records) {
        const std::string name = std::string("T").append(std::to_string(records)).append(".DB");
        if (!made_[records]) {
            if (!PxWriter::Create(folder_ + "/" + name, records)) {
                throw std::runtime_error("pxlib could not write " + name);
            }
            made_[records] = true;
        }
        return name;
    }

private:
    BenchTables() {
        std::string pattern = std::filesystem::temp_directory_path() / "engine-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
    }
    ~BenchTables() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::map<int, bool> made_;
};

void EngineCount(benchmark::State& state, bool exact) {
    BenchTables& tables = BenchTables::Instance();
    const std::string name = tables.Table(static_cast<int>(state.range(0)));
    const std::unique_ptr<engine::Engine> engine = engine::CreateEngine();
    engine::DatabaseHandle database{};
    engine::CursorHandle cursor{};
    engine::OpenTableArgs args;
    if (engine->Start(engine::InterfaceVersion, {}) != engine::code::Ok ||
        engine->OpenDatabase({}, tables.Folder(), engine::OpenMode::ReadWrite, engine::ShareMode::Shared, {},
                             {}, &database) != engine::code::Ok) {
        state.SkipWithError("engine did not start");
        return;
    }
    args.database = database;
    args.table_name = name;
    if (engine->OpenTable(args, &cursor) != engine::code::Ok) {
        state.SkipWithError("table did not open");
        return;
    }
    std::int32_t count = 0;
    for (auto _ : state) {
        const engine::Result result =
            exact ? engine->GetExactRecordCount(cursor, &count) : engine->GetRecordCount(cursor, &count);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(count);
    }
    if (count != state.range(0)) {
        state.SkipWithError("wrong count");
    }
    engine->Exit();
}

void BM_EngineExactCount(benchmark::State& state) {
    EngineCount(state, true);
}
void BM_EnginePlainCount(benchmark::State& state) {
    EngineCount(state, false);
}

void Silent(pxdoc_t*, int, const char*, void*) {}

void BM_PxlibOpenAndCount(benchmark::State& state) {
    BenchTables& tables = BenchTables::Instance();
    const std::string path = tables.Folder() + "/" + tables.Table(static_cast<int>(state.range(0)));
    int count = 0;
    for (auto _ : state) {
        pxdoc_t* doc = PX_new2(Silent, nullptr, nullptr, nullptr);
        if (PX_open_file(doc, path.c_str()) == 0) {
            count = PX_get_num_records(doc);
        }
        PX_close(doc);
        PX_delete(doc);
        benchmark::DoNotOptimize(count);
    }
    if (count != state.range(0)) {
        state.SkipWithError("wrong count");
    }
}

} // namespace

BENCHMARK(BM_EngineExactCount)->Arg(10)->Arg(10'000)->Arg(1'000'000);
BENCHMARK(BM_EnginePlainCount)->Arg(10)->Arg(10'000)->Arg(1'000'000);
BENCHMARK(BM_PxlibOpenAndCount)->Arg(10)->Arg(10'000)->Arg(1'000'000);

BENCHMARK_MAIN();
