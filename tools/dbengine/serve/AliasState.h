#pragma once

#include "engine/CountOutcome.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbengine {

// What the exporter knows of one table: the outcome of its last count, and when it last
// counted. A table that no round has reached yet is Pending and published not at all.
struct TableState {
    enum class Phase : std::uint8_t { Pending, Counted, Failed, Overdue };

    std::string name;
    Phase phase = Phase::Pending;
    std::int32_t records = -1;
    engine::CountMethod method = engine::CountMethod::None;
    // While Failed, the engine's code of the failure; Ok otherwise.
    engine::Result code = engine::code::Ok;
    // While Counted by the plain count, why the exact count failed; Ok otherwise.
    engine::Result fell_back = engine::code::Ok;
    // While Failed, the engine's words for it, for the log only.
    std::string failure;
    std::optional<std::chrono::system_clock::time_point> last_success;

    bool Up() const { return phase == Phase::Counted; }
};

// One alias: its tables and the record of its rounds.
struct AliasState {
    std::string name;
    std::vector<TableState> tables;
    std::uint64_t rounds = 0;        // rounds finished
    std::uint64_t failed_rounds = 0; // finished rounds that left a table uncounted or overran
    std::optional<std::chrono::steady_clock::duration> last_round;
    // The round under way, if any, and the time it ought to be over by.
    bool in_round = false;
    std::chrono::steady_clock::time_point deadline;
    bool overdue = false; // the round under way has passed its deadline
};

} // namespace dbengine
