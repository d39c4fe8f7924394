#pragma once

#include "Driver.h"
#include "postgres/ServerLink.h"

#include <memory>

namespace engine {

// A database on a PostgreSQL server: its connection, shared by its tables.
class ServerDatabase final : public DriverDatabase {
public:
    ServerDatabase(const DriverContext& context, std::unique_ptr<ServerLink> link);

    // The name's server form (ServerNames::TableName) is found as TableLocation::Find
    // says. A table the login may not read fails with the server's message. Ok;
    // InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected; ServerTimeout;
    // ServerAnswerInvalid; ServerLost.
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    DriverContext context_;
    std::unique_ptr<ServerLink> link_;
};

} // namespace engine
