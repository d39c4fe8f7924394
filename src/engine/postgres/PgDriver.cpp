#include "postgres/PgDriver.h"

#include "ErrorStack.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLibrary.h"
#include "postgres/PgSettings.h"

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
    std::unique_ptr<PgSettings> settings;
    if (const Result result = PgSettings::Read(*pq, request.alias, request.user_name, request.password,
                                               context_.client_name, context_.errors, &settings);
        result != code::Ok) {
        return result;
    }
    auto opened = std::make_unique<PgDatabase>(context_, *pq, std::move(settings));
    if (const Result result = opened->Connect(); result != code::Ok) {
        return result;
    }
    *database = std::move(opened);
    return code::Ok;
}

} // namespace engine
