#pragma once

#include "Driver.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ErrorStack;
class OdbcConnection;
class OdbcSession;
class OdbcTable;

// An open table of an ODBC data source. Each count is handed to the database's session
// and awaited at most the alias's COUNT TIMEOUT, and no longer than the engine's wait
// budget allows: a count that has no answer by then fails with ServerBusy, and the answer
// that comes later goes to the next count of the same table. The table itself lives with
// the jobs, on the session's thread.
//
// The exact count is SELECT COUNT(*), skipped with CountSkipped where the driver's
// estimate is above the alias's EXACT COUNT LIMIT. The plain count is that estimate
// (SQLStatistics), NoStatistics where the driver gives none. A count above 2,147,483,647
// fails with CountTooLarge; an answer not of the shape asked for with ServerAnswerInvalid;
// the server's own refusal with ServerRejected (ServerTimeout past the driver's timeout);
// a connection lost and not made again with ServerLost or ServerConnectFailed.
class OdbcCursor final : public DriverCursor {
public:
    OdbcCursor(OdbcSession& session, const DriverContext& context, std::shared_ptr<OdbcTable> table,
               std::chrono::milliseconds wait);

    Result GetExactRecordCount(std::int32_t* count) override;
    Result GetRecordCount(std::int32_t* count) override;

private:
    using CountOf = Result (OdbcTable::*)(OdbcConnection&, ErrorStack&, std::int64_t*);
    Result Count(const std::string& key, CountOf count_of, std::int32_t* count);

    OdbcSession& session_;
    DriverContext context_;
    std::shared_ptr<OdbcTable> table_;
    std::chrono::milliseconds wait_;
    std::string exact_key_;
    std::string plain_key_;
};

} // namespace engine
