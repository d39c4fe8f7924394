#include "Snapshot.h"

namespace dbengine {

Snapshot::Snapshot(const std::vector<ServeOptions::Target>& targets) {
    for (const ServeOptions::Target& target : targets) {
        AliasState alias;
        alias.name = target.alias;
        for (const std::string& table : target.tables) {
            TableState state;
            state.name = table;
            alias.tables.push_back(std::move(state));
        }
        aliases_.push_back(std::move(alias));
    }
}

void Snapshot::BeginRound(std::size_t alias, Clock::time_point deadline) {
    const std::lock_guard lock(mutex_);
    AliasState& state = aliases_.at(alias);
    state.in_round = true;
    state.overdue = false;
    state.deadline = deadline;
}

std::vector<Snapshot::Change> Snapshot::FinishRound(std::size_t alias,
                                                    const std::vector<engine::CountOutcome>& outcomes,
                                                    Clock::duration took,
                                                    std::chrono::system_clock::time_point now) {
    std::vector<Change> changes;
    const std::lock_guard lock(mutex_);
    AliasState& state = aliases_.at(alias);
    bool failed = state.overdue;
    for (std::size_t i = 0; i < state.tables.size() && i < outcomes.size(); ++i) {
        TableState& table = state.tables[i];
        const engine::CountOutcome& outcome = outcomes[i];
        const bool was_up = table.Up() || table.phase == TableState::Phase::Pending;
        const engine::Result code_before = table.code;
        const engine::CountMethod method_before = table.method;
        const engine::Result fell_back_before = table.fell_back;
        table.records = outcome.records;
        table.method = outcome.method;
        if (outcome.Counted()) {
            table.phase = TableState::Phase::Counted;
            table.code = engine::code::Ok;
            table.fell_back = outcome.code;
            table.failure.clear();
            table.last_success = now;
        } else {
            failed = true;
            table.phase = TableState::Phase::Failed;
            table.code = outcome.code;
            table.fell_back = engine::code::Ok;
            table.failure = outcome.failure;
        }
        // A failure is told when it begins or its code changes, a return once; a table
        // that counts exactly at its first round needs no line. A table counted by its
        // plain count, the server's estimate, is told when that begins or its reason
        // changes, and when it is counted exactly again.
        const bool fell_back =
            table.Up() && table.method == engine::CountMethod::Plain &&
            (method_before != engine::CountMethod::Plain || fell_back_before != table.fell_back);
        const bool exact_again = table.Up() && table.method == engine::CountMethod::Exact &&
                                 method_before == engine::CountMethod::Plain;
        if (table.Up() != was_up || (!table.Up() && code_before != table.code) || fell_back || exact_again) {
            changes.push_back({state.name, table.name, table.Up(), table.failure, table.method,
                               table.fell_back, table.Up() && !was_up});
        }
    }
    ++state.rounds;
    state.failed_rounds += failed ? 1 : 0;
    state.last_round = took;
    state.in_round = false;
    state.overdue = false;
    ++generation_;
    return changes;
}

std::vector<Snapshot::Change> Snapshot::Expire(Clock::time_point now) {
    std::vector<Change> changes;
    const std::lock_guard lock(mutex_);
    for (AliasState& state : aliases_) {
        if (!state.in_round || state.overdue || now < state.deadline) {
            continue;
        }
        state.overdue = true;
        ++generation_;
        for (TableState& table : state.tables) {
            if (table.phase != TableState::Phase::Overdue) {
                changes.push_back({state.name, table.name, false, "no count within the round's interval"});
            }
            table.phase = TableState::Phase::Overdue;
            table.records = -1;
            table.method = engine::CountMethod::None;
            table.code = engine::code::Ok;
            table.fell_back = engine::code::Ok;
            table.failure.clear();
        }
    }
    return changes;
}

std::optional<Snapshot::Clock::time_point> Snapshot::NextDeadline() const {
    std::optional<Clock::time_point> next;
    const std::lock_guard lock(mutex_);
    for (const AliasState& state : aliases_) {
        if (state.in_round && !state.overdue && (!next || state.deadline < *next)) {
            next = state.deadline;
        }
    }
    return next;
}

std::vector<AliasState> Snapshot::Read(std::uint64_t* generation) const {
    const std::lock_guard lock(mutex_);
    if (generation != nullptr) {
        *generation = generation_;
    }
    return aliases_;
}

std::uint64_t Snapshot::Generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

} // namespace dbengine
