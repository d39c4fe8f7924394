#include "odbc/OdbcDriver.h"

#include "ErrorStack.h"
#include "odbc/OdbcDatabase.h"
#include "odbc/OdbcLibrary.h"
#include "odbc/OdbcSettings.h"
#include "server/AliasParameters.h"
#include "server/ServerDatabase.h"
#include "server/ServerLimits.h"

namespace engine {

OdbcDriver::OdbcDriver(const DriverContext& context) : OdbcDriver(context, &LoadOdbc) {}

OdbcDriver::OdbcDriver(const DriverContext& context, LibrarySource library)
    : context_(context), library_(std::move(library)) {}

std::unique_ptr<Driver> OdbcDriver::Create(const DriverContext& context) {
    return std::make_unique<OdbcDriver>(context);
}

Result OdbcDriver::OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) {
    std::string why;
    const OdbcLibrary* odbc = library_(&why);
    if (odbc == nullptr) {
        context_.errors.Raise(code::ServerConnectFailed, 0, "the ODBC driver manager cannot be loaded");
        return context_.errors.Add(code::ServerConnectFailed, 0, why);
    }
    AliasParameters parameters(request.alias, context_.errors);
    ServerLimits limits;
    if (const Result result = ServerLimits::Read(parameters, &limits); result != code::Ok) {
        return result;
    }
    std::unique_ptr<OdbcSettings> settings;
    if (const Result result =
            OdbcSettings::Read(parameters, request.user_name, request.password, context_.errors, &settings);
        result != code::Ok) {
        return result;
    }
    return ServerDatabase::Open(
        context_, limits,
        std::make_unique<OdbcDatabase>(*odbc, std::move(settings),
                                       logins_.For(request.alias.name, request.user_name)),
        database);
}

} // namespace engine
