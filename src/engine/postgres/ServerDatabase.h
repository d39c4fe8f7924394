#pragma once

#include "Driver.h"

#include <memory>

namespace engine {

class PgClient;
class ServerLink;
class ServerSettings;
class ServerWorker;

// A database on a PostgreSQL server: its connection, shared by its tables, and the
// thread that every call to the server runs on (ServerWorker), so that the callers'
// thread waits for the server only as the engine allows.
class ServerDatabase final : public DriverDatabase {
public:
    ServerDatabase(const DriverContext& context, const PgClient& client,
                   std::unique_ptr<ServerSettings> settings);
    ~ServerDatabase() override;

    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // Connects, waiting as long as the connect timeout allows. Codes of ServerLink::Connect.
    Result Connect();

    // The name's server form (ServerNames::TableName) is found as TableLocation::Find
    // says. A table the login may not read fails with the server's message. Ok;
    // InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected; ServerTimeout;
    // ServerAnswerInvalid; ServerLost; ServerBusy (a count of another table is still
    // waiting for the server).
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    DriverContext context_;
    // The worker goes first, so that no work of its thread outlives the link.
    std::unique_ptr<ServerWorker> worker_;
    std::unique_ptr<ServerLink> link_;
};

} // namespace engine
