#include "postgres/PostgresDriver.h"

#include "ErrorStack.h"
#include "postgres/ClientLibrary.h"
#include "postgres/ServerDatabase.h"
#include "postgres/ServerLink.h"
#include "postgres/ServerSettings.h"

namespace engine {

std::unique_ptr<Driver> PostgresDriver::Create(const DriverContext& context) {
    return std::make_unique<PostgresDriver>(context);
}

Result PostgresDriver::OpenDatabase(const DatabaseRequest& request,
                                    std::unique_ptr<DriverDatabase>* database) {
    std::string why;
    if (LoadLibpq(&why) == nullptr) {
        return context_.errors.Raise(code::ServerConnectFailed, 0,
                                     "the PostgreSQL client library cannot be loaded: " + why);
    }
    std::unique_ptr<ServerSettings> settings;
    if (const Result result = ServerSettings::Read(request.alias, request.user_name, request.password,
                                                   context_.client_name, context_.errors, &settings);
        result != code::Ok) {
        return result;
    }
    auto link = std::make_unique<ServerLink>(std::move(settings), context_.errors);
    if (const Result result = link->Connect(); result != code::Ok) {
        return result;
    }
    *database = std::make_unique<ServerDatabase>(context_, std::move(link));
    return code::Ok;
}

} // namespace engine
