#pragma once

#include "AllocationCount.h"
#include "engine/Engine.h"
#include "engine/TableAccess.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

// What the server benchmarks measure of the engine's counts, whatever the server: a
// `Bench` gives the engine (Engine()) and opens a table's cursor (Cursor(name)).
namespace cursorcounts {

// One of the two counts of `table`, again and again; the label says what it gave.
template <class Bench>
void Count(benchmark::State& state, Bench& bench, const std::string& table, bool exact) {
    const engine::CursorHandle cursor = bench.Cursor(table);
    std::int32_t count = 0;
    engine::Result result = engine::code::Ok;
    for (auto _ : state) {
        result = exact ? bench.Engine().GetExactRecordCount(cursor, &count)
                       : bench.Engine().GetRecordCount(cursor, &count);
        benchmark::DoNotOptimize(count);
    }
    state.SetLabel(result == engine::code::Ok ? std::to_string(count) + " rows"
                                              : "fails with " + std::to_string(result));
    engine::CursorHandle closing = cursor;
    bench.Engine().CloseCursor(&closing);
}

// Three tables counted as a tick counts them: exact, else plain, else -1. The counters
// are the allocations of one tick, on every thread: calls of operator new, and calls of
// malloc (the client libraries' and the drivers' among them, operator new's too).
template <class Bench>
void Tick(benchmark::State& state, Bench& bench, const std::vector<std::string>& tables) {
    std::vector<engine::CursorHandle> cursors;
    for (const std::string& table : tables) {
        cursors.push_back(bench.Cursor(table));
    }
    const allocationcount::Span made;
    for (auto _ : state) {
        for (const engine::CursorHandle cursor : cursors) {
            benchmark::DoNotOptimize(engine::CountRecords(bench.Engine(), cursor));
        }
    }
    const allocationcount::Span::Made total = made.Take();
    const auto ticks = static_cast<double>(state.iterations());
    state.counters["new/tick"] = static_cast<double>(total.news) / ticks;
    state.counters["malloc/tick"] = static_cast<double>(total.mallocs) / ticks;
    for (engine::CursorHandle& cursor : cursors) {
        bench.Engine().CloseCursor(&cursor);
    }
}

} // namespace cursorcounts
