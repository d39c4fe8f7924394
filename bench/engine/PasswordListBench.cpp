// The cost of giving a session many passwords, as `dbengine count --password-stdin` or a
// script may. Each password is checked against those already held, and that check
// must not go over all of them: the whole must grow about as n log n.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

void AddPasswords(benchmark::State& state) {
    // No configuration file: the engine starts with no aliases.
    ::setenv("DBENGINE_CONFIG", "/nonexistent/aliases.conf", 1);
    const int passwords = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::unique_ptr<engine::Engine> engine = engine::CreateEngine();
        if (engine->Start(engine::InterfaceVersion, {}) != engine::code::Ok) {
            state.SkipWithError("the engine did not start");
            break;
        }
        for (int i = 0; i < passwords; ++i) {
            engine->AddPassword("password" + std::to_string(i));
        }
        engine->Exit();
    }
    state.SetComplexityN(passwords);
}

BENCHMARK(AddPasswords)->RangeMultiplier(2)->Range(7500, 60000)->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
