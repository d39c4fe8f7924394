#include "postgres/PgDriver.h"

#include "ErrorStack.h"
#include "postgres/ClientLibrary.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgSettings.h"

namespace engine {

PgDriver::PgDriver(const DriverContext& context)
    : PgDriver(context, [](std::string* why) -> const PgClient* { return LoadLibpq(why); }) {}

PgDriver::PgDriver(const DriverContext& context, ClientSource client)
    : context_(context), client_(std::move(client)) {}

std::unique_ptr<Driver> PgDriver::Create(const DriverContext& context) {
    return std::make_unique<PgDriver>(context);
}

Result PgDriver::OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) {
    std::string why;
    const PgClient* client = client_(&why);
    if (client == nullptr) {
        return context_.errors.Raise(code::ServerConnectFailed, 0,
                                     "the PostgreSQL client library cannot be loaded: " + why);
    }
    std::unique_ptr<PgSettings> settings;
    if (const Result result = PgSettings::Read(*client, request.alias, request.user_name, request.password,
                                               context_.client_name, context_.errors, &settings);
        result != code::Ok) {
        return result;
    }
    auto opened = std::make_unique<PgDatabase>(context_, *client, std::move(settings));
    if (const Result result = opened->Connect(); result != code::Ok) {
        return result;
    }
    *database = std::move(opened);
    return code::Ok;
}

} // namespace engine
