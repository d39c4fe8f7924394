#pragma once

#include "Driver.h"

#include <chrono>
#include <memory>

namespace engine {

class OdbcWorker;

// An ODBC data source: its worker thread, which holds the connection, shared by its tables.
class OdbcDatabase final : public DriverDatabase {
public:
    // The longest a count holds its caller, whatever the alias's COUNT TIMEOUT: three
    // tables counted in one tick of the window then stay well inside the tick.
    static constexpr std::chrono::milliseconds LongestCountWait{250};

    OdbcDatabase(const DriverContext& context, std::unique_ptr<OdbcWorker> worker,
                 std::chrono::milliseconds open_wait, std::chrono::milliseconds count_wait);
    ~OdbcDatabase() override;

    // The table driver is "PARADOX" (the tables' own, kept by the callers) or empty. A
    // trailing ".DB" is dropped; the rest is found as OdbcTableLocation::Find says, and a
    // table the login may not read fails with the server's message. Ok; UnknownDriver;
    // InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected; ServerTimeout;
    // ServerLost; ServerConnectFailed (the connection lost and not made again).
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    DriverContext context_;
    std::unique_ptr<OdbcWorker> worker_;
    std::chrono::milliseconds open_wait_;
    std::chrono::milliseconds count_wait_;
};

} // namespace engine
