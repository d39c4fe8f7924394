#pragma once

#include "Engine.h"
#include "postgres/PgRows.h"
#include "postgres/PgTableLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class PgLink;

// The counting of one table of a server database, on the database's own thread. It
// keeps the name it was asked for and where that name led; every count asks the server
// again and follows the name when the table was dropped and made anew or renamed. Every
// answer is read through AnswerReader, so a server that sends the wrong shape, a null or
// a number that is not one fails the count with ServerAnswerInvalid instead of giving a
// made-up number.
class PgTable {
public:
    PgTable(PgLink& link, ErrorStack& errors, std::string requested, PgTableLocation location);

    // `SELECT count(*)` under the count timeout. Fails with CountSkipped, without
    // counting, when the server's estimate of the rows is above the exact count limit,
    // and with ServerTimeout when the count took too long (a lock held by another
    // program, say). Also TableGone; CountTooLarge; ServerAnswerInvalid; ServerLost;
    // ServerRejected.
    Result GetExactRecordCount(std::int32_t* count);

    // The server's statistics for the table: its live rows, else the planner's estimate
    // after a VACUUM or ANALYZE. One short statement that takes no lock on the table.
    // NoStatistics for a view or a table the statistics never counted. Also TableGone;
    // CountTooLarge; ServerAnswerInvalid; ServerLost; ServerRejected.
    Result GetRecordCount(std::int32_t* count);

private:
    struct Statistics {
        std::int64_t live = 0;
        bool counted = false; // the statistics have seen the table
        std::int64_t estimate = 0;
        bool estimated = false; // every part of the table has been vacuumed or analyzed
    };

    // The statistics of the table that the name leads to now.
    Result Read(Statistics* statistics);
    // Checks that `rows` has `columns` columns and at most one row, and tells whether
    // that row names this table (its first two columns, a schema and a table).
    Result StandsFor(const PgRows& rows, int columns, std::string_view what, bool* stands);
    // Finds the table by its name again. Ok when it is there; TableGone otherwise.
    Result Follow();
    Result Gone(std::string_view why);
    // A count in the 32-bit range of the caller's count; CountTooLarge otherwise.
    Result Give(std::int64_t rows, std::int32_t* count);

    // Takes where the name leads now, and the exact count's statement for it.
    void Locate(PgTableLocation location);

    PgLink& link_;
    ErrorStack& errors_;
    std::string requested_; // the server form of the name the caller gave
    PgTableLocation location_;
    // Made once, or once each time the name leads elsewhere, rather than on every count.
    std::string exact_sql_;
    std::string limit_text_;
    std::string count_what_;
    std::string statistics_what_;
    // The answer to the last statement, kept so that its cells are not made anew each time.
    PgRows rows_;
};

} // namespace engine
