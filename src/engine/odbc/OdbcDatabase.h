#pragma once

#include "Driver.h"

#include <chrono>
#include <memory>

namespace engine {

class OdbcSession;

// An ODBC data source: its session, which holds the connection and its thread, shared
// by its tables.
class OdbcDatabase final : public DriverDatabase {
public:
    OdbcDatabase(const DriverContext& context, std::unique_ptr<OdbcSession> session,
                 std::chrono::milliseconds open_wait, std::chrono::milliseconds count_wait);
    ~OdbcDatabase() override;

    // A trailing ".DB" is dropped (ServerNames::TableName); the rest is found as
    // OdbcTableLocation::Find says, and a table the login may not read fails with the
    // server's message. Waits at most the connect timeout and a second more. Ok;
    // InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected; ServerTimeout;
    // ServerLost; ServerConnectFailed (the connection lost and not made again);
    // ServerBusy (no answer within the wait, or a count of another table still under way).
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    DriverContext context_;
    std::unique_ptr<OdbcSession> session_;
    std::chrono::milliseconds open_wait_;
    std::chrono::milliseconds count_wait_;
};

} // namespace engine
