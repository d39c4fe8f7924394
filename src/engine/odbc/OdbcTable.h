#pragma once

#include "Engine.h"
#include "odbc/OdbcAnswer.h"
#include "odbc/OdbcStatement.h"
#include "odbc/OdbcTableLocation.h"
#include "server/TableSource.h"

#include <cstdint>
#include <string>

namespace engine {

class OdbcConnection;

// How one table of an ODBC data source is counted, on the database's worker thread. The
// exact count is SELECT COUNT(*), prepared once on the connection and executed for every
// count; the estimate is what the driver's SQLStatistics gives, or on MariaDB the table's
// row count in information_schema.TABLES, prepared once as well. The statements are kept
// from one count to the next (OdbcStatement), and so is the answer's room, so that a count
// makes nothing anew.
class OdbcTable final : public TableSource {
public:
    OdbcTable(OdbcConnection& connection, std::string requested, OdbcTableLocation location);

    // The estimate is asked for first at the start, after a failure, and while the table
    // is near the limit; a small table is then counted in one round trip.
    Result Exact(std::int64_t limit, const JobRun& run, std::int64_t* rows, bool* skipped) override;

    // The table-statistics row of SQLStatistics (SQL_QUICK), or failing that the largest
    // cardinality of a unique index, which holds one entry a row. On MariaDB instead its
    // own estimate of the table's rows (TABLE_ROWS), one round trip where SQLStatistics
    // takes two, and one that InnoDB keeps up with every insert and delete where an
    // index's cardinality waits for the next statistics run. NoEstimate when the driver
    // gives none (psqlODBC and SQLite's never do; nor does MariaDB for a view).
    Result Estimate(const JobRun& run, std::int64_t* rows) override;

    Result Follow(const JobRun& run) override;

private:
    // The estimate; `*known` false when the driver gives none.
    Result Statistics(const JobRun& run, std::int64_t* rows, bool* known);
    Result CatalogueStatistics(const JobRun& run, std::int64_t* rows, bool* known);
    Result TableRows(const JobRun& run, std::int64_t* rows, bool* known);
    Result Count(const JobRun& run, std::int64_t* rows);
    // Takes where the name leads now, and the count's statement for it.
    void Locate(OdbcTableLocation location);

    OdbcConnection& connection_;
    const std::string requested_;
    OdbcTableLocation location_;
    // Empty when the driver cannot quote the name.
    std::string count_sql_;
    OdbcStatement count_;
    OdbcStatement statistics_;
    OdbcStatement table_rows_;
    // The lengths TableRows' parameters are bound with.
    SQLLEN catalog_size_ = 0;
    SQLLEN name_size_ = 0;
    OdbcAnswer answer_;
    // What the answers of the two counts are called in their errors, made once rather
    // than on every count.
    const std::string count_what_;
    const std::string statistics_what_;
    bool check_estimate_ = true;
};

} // namespace engine
