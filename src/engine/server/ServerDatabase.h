#pragma once

#include "Driver.h"
#include "server/ServerLimits.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class DatabaseSource;
class DatabaseWorker;

// An open database on a server, whatever its driver: the driver's database. Its worker
// (DatabaseWorker) runs every call of the driver's source, the connection's and those of
// every table, one job at a time, so that the callers' thread waits for the server only as
// the engine allows; the database's open and each table's open are jobs of it too, each
// under one deadline (ServerLimits), which an open waits for even behind a count still
// under way. An open given up on keeps its answer for the next open of the same table.
class ServerDatabase final : public DriverDatabase {
public:
    // Connects `source` on a worker of its own, by the alias's CONNECT TIMEOUT. Ok, with
    // the database in `database`; ServerConnectFailed, with the server's or the driver's
    // words, or saying that no answer came in time; InvalidParameter.
    static Result Open(const DriverContext& context, const ServerLimits& limits,
                       std::unique_ptr<DatabaseSource> source, std::unique_ptr<DriverDatabase>* database);

    // Ends the worker and then the source, on a thread of their own where a call of the
    // source is still under way, so that closing never waits for a server.
    ~ServerDatabase() override;

    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // The name, checked by ServerNames::TableName, is found as the source says. Ok;
    // InvalidTableName; the source's codes; ServerBusy when no answer came in time.
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    class ConnectJob;
    class OpenJob;

    ServerDatabase(const DriverContext& context, const ServerLimits& limits,
                   std::unique_ptr<DatabaseSource> source);

    DriverContext context_;
    const ServerLimits limits_;
    std::unique_ptr<DatabaseWorker> worker_;
    std::unique_ptr<DatabaseSource> source_;
    // The opens that were given up on before their answer came, by table name.
    std::vector<std::shared_ptr<OpenJob>> unanswered_;
};

} // namespace engine
