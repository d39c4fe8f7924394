#pragma once

#include "Driver.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class DatabaseJob;
class DatabaseSource;
class DatabaseWorker;
class ServerLimits;
class TableSource;

// An open table of a server database, whatever its driver: the driver's cursor. Each
// count is a job of the database's worker (DatabaseWorker), made once with the table, run
// by the count's deadline (ServerLimits::CountDeadline) and waited for as long as the
// caller allows: a server that is slow, frozen or gone costs the caller at most that wait,
// the count then fails with ServerBusy, and its answer goes to the next count.
//
// What every server driver shares is here, on the worker's thread, around the driver's
// own TableSource: a count that found its connection broken is made once more on a new
// one, and one whose name leads elsewhere now follows the name once (TableGone, "no longer
// in the database", when it leads nowhere); an exact count that the estimate puts above
// EXACT COUNT LIMIT fails with CountSkipped ("more than N rows") without counting; a count
// above 2,147,483,647 fails with CountTooLarge rather than showing a wrapped or clamped
// number. The other codes are the source's.
class ServerTable final : public DriverCursor {
public:
    ServerTable(const DriverContext& context, DatabaseWorker& worker, const DatabaseSource& database,
                const ServerLimits& limits, std::string name, std::unique_ptr<TableSource> source);
    // What the jobs use ends on the worker's thread, after a job still under way.
    ~ServerTable() override;

    ServerTable(const ServerTable&) = delete;
    ServerTable& operator=(const ServerTable&) = delete;

    Result GetExactRecordCount(std::int32_t* count) override;
    Result GetRecordCount(std::int32_t* count) override;

private:
    class Counting;

    Result Count(const std::shared_ptr<DatabaseJob>& job, const std::int64_t& rows, std::int32_t* count);

    DriverContext context_;
    DatabaseWorker& worker_;
    const DatabaseSource& database_;
    const ServerLimits& limits_;
    // The source and the two counts' jobs, shared with the worker, which may still be
    // running one when the table closes.
    std::shared_ptr<Counting> counting_;
    std::shared_ptr<DatabaseJob> exact_;
    std::shared_ptr<DatabaseJob> plain_;
};

} // namespace engine
