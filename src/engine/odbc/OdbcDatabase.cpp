#include "odbc/OdbcDatabase.h"

#include "odbc/OdbcSettings.h"
#include "odbc/OdbcTable.h"

namespace engine {

OdbcDatabase::OdbcDatabase(const OdbcLibrary& odbc, std::unique_ptr<const OdbcSettings> settings)
    : connection_(odbc, std::move(settings)) {}

Result OdbcDatabase::Connect(const JobRun& run) {
    return connection_.Connect(run);
}

Result OdbcDatabase::OpenTable(std::string_view name, const JobRun& run,
                               std::unique_ptr<TableSource>* table) {
    OdbcTableLocation location;
    if (const Result result = OdbcTable::Find(connection_, name, run, &location); result != code::Ok) {
        return result;
    }
    *table = std::make_unique<OdbcTable>(connection_, std::string(name), std::move(location));
    return code::Ok;
}

} // namespace engine
