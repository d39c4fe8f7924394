#pragma once

#include "Driver.h"

#include <memory>
#include <string>

namespace engine {

class ServerWorker;
class PgTable;

// An open table of a server database, on the callers' thread: each count is handed to
// the database's own thread (ServerWorker), where a PgTable asks the server, and
// is waited for only as long as the engine's WaitBudget allows. So a server that is slow,
// frozen or gone costs the caller at most that wait: the count then fails with
// ServerBusy, and its answer, when it comes, is the next count's. How the counts are
// made, and their codes, PgTable says.
class PgCursor final : public DriverCursor {
public:
    PgCursor(const DriverContext& context, ServerWorker& worker, std::shared_ptr<PgTable> counter,
             const std::string& name);

    Result GetExactRecordCount(std::int32_t* count) override;
    Result GetRecordCount(std::int32_t* count) override;

private:
    Result Count(bool exact, std::int32_t* count);

    DriverContext context_;
    ServerWorker& worker_;
    // Shared with the work in progress, which may outlive this cursor.
    std::shared_ptr<PgTable> counter_;
    // The keys of its two counts on the worker, made once.
    std::string exact_key_;
    std::string plain_key_;
};

} // namespace engine
