#include "odbc/OdbcDatabase.h"

#include "ErrorStack.h"
#include "odbc/OdbcSettings.h"
#include "odbc/OdbcTable.h"
#include "work/DatabaseJob.h"

namespace engine {

OdbcDatabase::OdbcDatabase(const OdbcLibrary& odbc, std::unique_ptr<const OdbcSettings> settings,
                           std::shared_ptr<LoginBackoff> login)
    : connection_(odbc, std::move(settings), std::move(login)) {}

Result OdbcDatabase::Connect(const JobRun& run) {
    return connection_.Connect(run);
}

Result OdbcDatabase::OpenTable(std::string_view name, const JobRun& run,
                               std::unique_ptr<TableSource>* table) {
    if (const Result result = connection_.Connect(run); result != code::Ok) {
        return result;
    }
    OdbcTableLocation location;
    if (const Result result =
            OdbcTableLocation::Find(connection_, connection_.Settings().Schema(), name, run, &location);
        result != code::Ok) {
        return result;
    }
    std::string qualified;
    if (!location.Qualified(connection_, &qualified)) {
        run.errors.Raise(code::InvalidTableName, 0, name);
        return run.errors.Add(code::InvalidTableName, 0, "the ODBC driver cannot quote the name");
    }
    // A catalogue may list tables that the login cannot read; the server then says why in
    // its own words. The probe reads no row.
    OdbcHandle statement;
    if (const Result result = connection_.NewStatement(&statement, run.errors); result != code::Ok) {
        return result;
    }
    std::string probe = "SELECT 1 FROM " + qualified + " WHERE 1 = 0";
    const SQLRETURN returned = connection_.Watched(statement.Get(), run.deadline, [&] {
        return connection_.Odbc().exec_direct(statement.Get(), reinterpret_cast<SQLCHAR*>(probe.data()),
                                              static_cast<SQLINTEGER>(probe.size()));
    });
    if (const Result result = connection_.Check(returned, statement, code::ServerRejected, name, run.errors);
        result != code::Ok) {
        return result;
    }
    *table = std::make_unique<OdbcTable>(connection_, std::string(name), std::move(location));
    return code::Ok;
}

} // namespace engine
