#pragma once

#include "odbc/OdbcConnection.h"
#include "server/DatabaseSource.h"

#include <memory>

namespace engine {

class LoginBackoff;
class OdbcLibrary;
class OdbcSettings;

// An ODBC data source as the server database (ServerDatabase) reaches it: its connection,
// shared by its tables, on the database's worker thread.
class OdbcDatabase final : public DatabaseSource {
public:
    // `login` is the login's backoff, as OdbcConnection takes it.
    OdbcDatabase(const OdbcLibrary& odbc, std::unique_ptr<const OdbcSettings> settings,
                 std::shared_ptr<LoginBackoff> login);

    bool Connected() const override { return connection_.Connected(); }

    // Codes of OdbcConnection::Connect.
    Result Connect(const JobRun& run) override;

    // Finds the table as OdbcTableLocation::Find says. A table the login may not read
    // fails with the server's message.
    Result OpenTable(std::string_view name, const JobRun& run, std::unique_ptr<TableSource>* table) override;

private:
    OdbcConnection connection_;
};

} // namespace engine
