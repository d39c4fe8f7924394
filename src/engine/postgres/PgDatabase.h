#pragma once

#include "Driver.h"

#include <memory>

namespace engine {

class PgLibrary;
class PgLink;
class PgSettings;
class ServerWorker;

// A database on a PostgreSQL server: its connection, shared by its tables, and the
// thread that every call to the server runs on (ServerWorker), so that the callers'
// thread waits for the server only as the engine allows.
class PgDatabase final : public DriverDatabase {
public:
    PgDatabase(const DriverContext& context, const PgLibrary& pq, std::unique_ptr<PgSettings> settings);
    ~PgDatabase() override;

    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    // Connects, waiting as long as the connect timeout allows. Codes of PgLink::Connect.
    Result Connect();

    // The name's server form (ServerNames::TableName) is found as PgTableLocation::Find
    // says. A table the login may not read fails with the server's message. Ok;
    // InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected; ServerTimeout;
    // ServerAnswerInvalid; ServerLost; ServerBusy (a count of another table is still
    // waiting for the server).
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    DriverContext context_;
    // The worker goes first, so that no work of its thread outlives the link.
    std::unique_ptr<ServerWorker> worker_;
    std::unique_ptr<PgLink> link_;
};

} // namespace engine
