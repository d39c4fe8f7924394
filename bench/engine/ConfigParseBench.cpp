// The cost of reading the alias file, which the monitor does on every start, for files
// of many aliases and of one alias with many parameters. It must grow with the file
// linearly: the reader checks each name for a duplicate without going over the lines
// read before.

#include "config/ConfigDocument.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void ParseFile(benchmark::State& state, bool one_alias) {
    const int entries = static_cast<int>(state.range(0));
    std::string text = one_alias ? "[Big]\n" : "";
    for (int i = 0; i < entries; ++i) {
        text += one_alias ? "K" + std::to_string(i) + " = v\n" : "[A" + std::to_string(i) + "]\nPATH = /x\n";
    }
    for (auto _ : state) {
        engine::ConfigDocument document;
        if (!document.Parse(text, nullptr)) {
            state.SkipWithError("the file was refused");
        }
    }
    state.SetComplexityN(entries);
}

BENCHMARK_CAPTURE(ParseFile, aliases, false)
    ->RangeMultiplier(2)
    ->Range(2500, 40000)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ParseFile, parameters, true)
    ->RangeMultiplier(2)
    ->Range(2500, 40000)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
