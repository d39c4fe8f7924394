#include "postgres/PgDriver.h"

#include "ErrorStack.h"
#include "Notices.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLibrary.h"
#include "postgres/PgSettings.h"
#include "server/AliasParameters.h"
#include "server/ServerDatabase.h"
#include "server/ServerLimits.h"

#include <cstdlib>

namespace engine {

namespace {

// A login's password never comes from the environment: libpq would take PGPASSWORD for
// every login without one, before its password file, and an environment is handed to
// every program the process starts and shown by tools that list a service's settings.
// It is taken out before main, while the process has one thread, so that no thread can
// read the environment as it changes; whether it was there is kept, to say so once.
const bool PasswordInEnvironment = [] {
    if (std::getenv("PGPASSWORD") == nullptr) {
        return false;
    }
    ::unsetenv("PGPASSWORD");
    return true;
}();

} // namespace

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
    if (PasswordInEnvironment && request.password.empty() && context_.notices != nullptr) {
        context_.notices->Say("PGPASSWORD is not used: a login's password is the one asked for, or libpq's "
                              "password file's");
    }
    return ServerDatabase::Open(
        context_, limits,
        std::make_unique<PgDatabase>(*pq, std::move(settings),
                                     logins_.For(request.alias.name, request.user_name), context_.notices),
        database);
}

} // namespace engine
