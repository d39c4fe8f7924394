#pragma once

#include "Engine.h"
#include "odbc/OdbcTableLocation.h"

#include <cstdint>
#include <string>

namespace engine {

class ErrorStack;
class OdbcConnection;

// One open table as its database's worker thread knows it, and the two counts made
// there. Only that thread touches it, one job at a time.
class OdbcTable {
public:
    OdbcTable(std::string requested, OdbcTableLocation location)
        : requested_(std::move(requested)), location_(std::move(location)),
          count_what_("the count of " + requested_), statistics_what_("the statistics of " + requested_) {}

    // Finds the table and checks that the login may read it. Ok; InvalidTableName (a
    // name the driver cannot quote); TableNotFound; AmbiguousTable; the driver's failure.
    static Result Open(OdbcConnection& connection, std::string_view name, ErrorStack& errors,
                       OdbcTableLocation* location);

    const std::string& Name() const { return requested_; }

    // `SELECT COUNT(*)`, stopped by the driver after the count timeout. Skipped with
    // CountSkipped when the driver's estimate is above the exact count limit; CountTooLarge
    // when the count does not fit in 32 bits. A connection found lost is made anew and the count tried
    // once more; a table dropped and made anew is found again by its name.
    Result Exact(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count);

    // The driver's estimate (Estimate); NoStatistics when it gives none; CountTooLarge.
    Result Plain(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count);

private:
    Result TooLarge(std::int64_t rows, ErrorStack& errors) const;
    Result ExactOnce(OdbcConnection& connection, ErrorStack& errors, std::int64_t* count);
    // The table-statistics row of SQLStatistics (SQL_QUICK), or failing that the largest
    // cardinality of a unique index, which holds one entry a row. `*known` false when the
    // driver gives neither.
    Result Estimate(OdbcConnection& connection, ErrorStack& errors, std::int64_t* rows, bool* known);
    // Finds the table by its name again after the driver said it is not there.
    Result Follow(OdbcConnection& connection, ErrorStack& errors);

    std::string requested_;
    OdbcTableLocation location_;
    // What the answers of the two counts are called in their errors, made once rather
    // than on every tick.
    std::string count_what_;
    std::string statistics_what_;
    // Whether the next exact count asks for the estimate first: at the start, after a
    // failure, and while the table is near the limit. A small table is then counted in
    // one round trip.
    bool check_estimate_ = true;
};

} // namespace engine
