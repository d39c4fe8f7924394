#pragma once

#include "Driver.h"
#include "work/Deadline.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

class DatabaseJob;
class DatabaseWorker;
class ParadoxTable;

// An open Paradox table: both counts look at it anew on every call (ParadoxTable says
// how) and read no record.
//
// Where the look runs decides what may hold the caller. A table on a local disk is looked
// at on the caller's own thread, as cheaply as a look can be (a local disk answers within
// microseconds, and a hop to another thread would cost more than the look). Any other
// table, on a share, is looked at by a job of its database's worker (DatabaseWorker): the
// caller waits for the answer as long as the engine allows (the tick's budget, or
// CountTimeout), and past that the count fails with ShareBusy; the look goes on, and its
// answer is given to the next count of the table, while it is fresh. So a share that is
// slow, stalled or gone holds no caller, and each table on it is read at most once at a
// time. A local table is looked at on the worker too while the worker is busy, since the
// folder is the worker's then.
//
// An exact count that fails keeps the plain count of the same look, which a plain count
// straight after it (within PlainFollowsWithin) takes instead of reading the table again:
// a share that fails every read after seconds costs one read a tick, not two.
//
// Codes: those of ParadoxTable::Look, and ShareBusy.
class ParadoxCursor final : public DriverCursor {
public:
    // The longest a count's look may take when nothing bounds the caller's wait more: a
    // share that answers at all reads a header within milliseconds.
    static constexpr std::chrono::seconds CountTimeout{1};
    // How soon after a failed exact count a plain count takes what its look gave.
    static constexpr std::chrono::seconds PlainFollowsWithin{1};

    ParadoxCursor(const DriverContext& context, DatabaseWorker& worker, std::unique_ptr<ParadoxTable> table,
                  const std::string& file_name);
    // The table ends on the worker's thread, after a look still under way.
    ~ParadoxCursor() override;

    ParadoxCursor(const ParadoxCursor&) = delete;
    ParadoxCursor& operator=(const ParadoxCursor&) = delete;

    Result GetExactRecordCount(std::int32_t* count) override { return Count(true, count); }
    Result GetRecordCount(std::int32_t* count) override { return Count(false, count); }

private:
    class Counting;

    Result Count(bool exact, std::int32_t* count);
    // A look on the worker, and the password check of a replacement it set aside.
    Result CountOnWorker(bool exact, std::int32_t* count);

    DriverContext context_;
    DatabaseWorker& worker_;
    // The table and its two looks' jobs, shared with the worker, which may still be
    // running one when the cursor closes.
    std::shared_ptr<Counting> counting_;
    std::shared_ptr<DatabaseJob> exact_;
    std::shared_ptr<DatabaseJob> plain_;
    // Until when a plain count takes the plain answer of the exact count's failed look.
    bool plain_kept_ = false;
    Deadline plain_until_;
};

} // namespace engine
