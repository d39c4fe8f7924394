#pragma once

#include "AliasState.h"
#include "ServeOptions.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dbengine {

// The exporter's latest knowledge of every alias, written by the aliases' workers and
// read by any number of scrapes at once. Each call holds the lock only to copy or update
// a few values, so a scrape never waits for a count.
class Snapshot {
public:
    using Clock = std::chrono::steady_clock;

    // A table's move between readable and not (or from one failure to another), or
    // between its exact count and its plain one, to be told once in the log.
    struct Change {
        std::string alias;
        std::string table;
        bool up = false;
        std::string failure; // the words for the failure; empty when the table is up
        // While up: how it was counted, and for a plain count why not exactly.
        engine::CountMethod method = engine::CountMethod::None;
        engine::Result fell_back = engine::code::Ok;
        bool returned = false; // up again after being down
    };

    explicit Snapshot(const std::vector<ServeOptions::Target>& targets);

    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // A round of alias `alias` begins and ought to be over by `deadline`.
    void BeginRound(std::size_t alias, Clock::time_point deadline);
    // The round is over: one outcome for each of the alias's tables, in order.
    std::vector<Change> FinishRound(std::size_t alias, const std::vector<engine::CountOutcome>& outcomes,
                                    Clock::duration took, std::chrono::system_clock::time_point now);
    // Marks every table of a round that is still under way past its deadline as down.
    std::vector<Change> Expire(Clock::time_point now);
    // The earliest deadline of a round under way that has not yet passed.
    std::optional<Clock::time_point> NextDeadline() const;

    // A copy of the whole state, and the generation it is.
    std::vector<AliasState> Read(std::uint64_t* generation = nullptr) const;
    // Grows with every change of what the metrics show, so that a reader can tell whether
    // what it made from an earlier copy still holds. A round's start shows nothing, so
    // it leaves the generation as it is: between rounds the page is made once.
    std::uint64_t Generation() const;

private:
    mutable std::mutex mutex_;
    std::vector<AliasState> aliases_;
    std::uint64_t generation_ = 0;
};

} // namespace dbengine
