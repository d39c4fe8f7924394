#pragma once

#include "postgres/PgLink.h"
#include "server/DatabaseSource.h"

#include <memory>

namespace engine {

class LoginBackoff;
class Notices;
class PgLibrary;
class PgSettings;

// A database on a PostgreSQL server as the server database (ServerDatabase) reaches it:
// its connection, shared by its tables, on the database's worker thread.
class PgDatabase final : public DatabaseSource {
public:
    // The login's backoff and the notices as PgLink takes them.
    PgDatabase(const PgLibrary& pq, std::unique_ptr<PgSettings> settings, std::shared_ptr<LoginBackoff> login,
               std::shared_ptr<Notices> notices);

    bool Connected() const override { return link_.Connected(); }

    // Codes of PgLink::Connect.
    Result Connect(const JobRun& run) override;

    // Finds the table as PgTableLocation::Find says. A table the login may not read fails
    // with the server's message.
    Result OpenTable(std::string_view name, const JobRun& run, std::unique_ptr<TableSource>* table) override;

private:
    PgLink link_;
};

} // namespace engine
