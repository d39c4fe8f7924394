#pragma once

#include "Engine.h"

#include <cstdint>

namespace engine {

struct JobRun;

// What one server driver does for one open table, on its database's worker thread, for
// the server table (ServerTable) that holds what every driver shares: the jobs and their
// deadlines, the rule of 32 bits, the texts of a skipped, too large or gone table, and
// the trying again. Every step keeps to run.deadline and puts its failures on run.errors;
// every answer is read through AnswerReader.
//
// Besides their own codes, both counts give TableGone, with or without entries, when the
// name in their statement leads nowhere now or to another table (dropped and made anew,
// renamed): the table then follows the name once and counts again. ServerLost means that
// the connection broke: the table then counts once more, on a connection made anew.
class TableSource {
public:
    virtual ~TableSource() = default;

    // The number of rows, unless the server's estimate of them is above `limit`: then
    // `*skipped`, and nothing is counted. Ok; TableGone; ServerLost; ServerTimeout (the
    // deadline passed, the server's lock held by another program, say); ServerRejected;
    // ServerAnswerInvalid; ServerConnectFailed.
    virtual Result Exact(std::int64_t limit, const JobRun& run, std::int64_t* rows, bool* skipped) = 0;

    // The server's estimate of the rows, one short statement that takes no lock on the
    // table. NoStatistics or NoEstimate, with the driver's reason, where it gives none; the
    // other codes as for Exact.
    virtual Result Estimate(const JobRun& run, std::int64_t* rows) = 0;

    // Finds the table again by the name it was opened with. Ok; TableNotFound or
    // AmbiguousTable when the name leads to no one table now; the codes of a statement.
    virtual Result Follow(const JobRun& run) = 0;
};

} // namespace engine
