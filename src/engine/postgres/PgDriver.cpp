#include "postgres/PgDriver.h"

#include "ErrorStack.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLibrary.h"
#include "postgres/PgSettings.h"
#include "server/AliasParameters.h"
#include "server/ServerDatabase.h"
#include "server/ServerLimits.h"

namespace engine {

PgDriver::PgDriver(const DriverContext& context) : PgDriver(context, &LoadLibpq) {}

PgDriver::PgDriver(const DriverContext& context, LibrarySource library)
    : context_(context), library_(std::move(library)) {}

std::unique_ptr<Driver> PgDriver::Create(const DriverContext& context) {
    return std::make_unique<PgDriver>(context);
}

Result PgDriver::OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) {
    std::string why;
    const PgLibrary* pq = library_(&why);
    if (pq == nullptr) {
        return context_.errors.Raise(code::ServerConnectFailed, 0,
                                     "the PostgreSQL client library cannot be loaded: " + why);
    }
    AliasParameters parameters(request.alias, context_.errors);
    ServerLimits limits;
    if (const Result result = ServerLimits::Read(parameters, &limits); result != code::Ok) {
        return result;
    }
    std::unique_ptr<PgSettings> settings;
    if (const Result result = PgSettings::Read(parameters, *pq, limits, request.user_name, request.password,
                                               context_.client_name, context_.errors, &settings);
        result != code::Ok) {
        return result;
    }
    return ServerDatabase::Open(context_, limits, std::make_unique<PgDatabase>(*pq, std::move(settings)),
                                database);
}

} // namespace engine
