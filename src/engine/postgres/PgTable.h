#pragma once

#include "Engine.h"
#include "postgres/PgRows.h"
#include "postgres/PgTableLocation.h"
#include "server/TableSource.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PgLink;

// How one table of a PostgreSQL database is counted, on the database's worker thread. It
// keeps the name it was asked for and where that name led; every count asks the server
// again, and tells the server table (ServerTable) when the table under that name is not
// the one it was (dropped and made anew, or renamed), so that the name is followed. Every
// answer is read through AnswerReader, so a server that sends the wrong shape, a null or
// a number that is not one fails the count with ServerAnswerInvalid instead of giving a
// made-up number.
class PgTable final : public TableSource {
public:
    PgTable(PgLink& link, std::string requested, PgTableLocation location);

    // `SELECT count(*)` in the same round trip as the check that the server's estimate of
    // the rows is at most `limit` (over every part, for a table with partitions or tables
    // that inherit from it), and that the name still stands for the table.
    Result Exact(std::int64_t limit, const JobRun& run, std::int64_t* rows, bool* skipped) override;

    // The server's statistics for the table: its live rows, else the planner's estimate
    // after a VACUUM or ANALYZE. NoStatistics for a view or a table the statistics never
    // counted.
    Result Estimate(const JobRun& run, std::int64_t* rows) override;

    Result Follow(const JobRun& run) override;

private:
    struct Statistics {
        std::int64_t live = 0;
        bool counted = false; // the statistics have seen the table
        std::int64_t estimate = 0;
        bool estimated = false; // every part of the table has been vacuumed or analyzed
    };

    // The statistics of the table under the location; TableGone when the name leads
    // elsewhere now.
    Result Read(const JobRun& run, Statistics* statistics);
    // Checks that `rows_` has `columns` columns and at most one row, and tells whether
    // that row names this table (its first two columns, a schema and a table).
    Result StandsFor(int columns, std::string_view what, const JobRun& run, bool* stands);
    // Takes where the name leads now, and the exact count's statement for it.
    void Locate(PgTableLocation location);

    PgLink& link_;
    const std::string requested_; // the server form of the name the caller gave
    PgTableLocation location_;
    // Made once, or once each time the name leads elsewhere, rather than on every count.
    std::string exact_sql_;
    std::string limit_text_;
    std::int64_t limit_ = -1;
    const std::string count_what_;
    const std::string statistics_what_;
    // The answer to the last statement, kept so that its cells are not made anew each time.
    PgRows rows_;
};

} // namespace engine
