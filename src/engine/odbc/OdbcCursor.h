#pragma once

#include "Driver.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

class ErrorStack;
class OdbcTable;
class OdbcWorker;

// An open table of an ODBC data source. Each count is handed to the database's worker
// thread and awaited at most the count's wait; the table itself lives with the jobs.
class OdbcCursor final : public DriverCursor {
public:
    OdbcCursor(OdbcWorker& worker, ErrorStack& errors, std::shared_ptr<OdbcTable> table,
               std::chrono::milliseconds wait);

    // OdbcTable::Exact, or ServerTimeout when no answer came within the wait (an answer
    // that comes later is given to the next exact count of this table).
    Result GetExactRecordCount(std::int32_t* count) override;

    // OdbcTable::Plain, awaited the same way.
    Result GetRecordCount(std::int32_t* count) override;

private:
    OdbcWorker& worker_;
    ErrorStack& errors_;
    std::shared_ptr<OdbcTable> table_;
    std::chrono::milliseconds wait_;
    std::uint64_t exact_question_;
    std::uint64_t plain_question_;
};

} // namespace engine
