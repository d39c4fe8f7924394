#include "odbc/OdbcDriver.h"

#include "ErrorStack.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcDatabase.h"
#include "odbc/OdbcLibrary.h"
#include "odbc/OdbcSession.h"
#include "odbc/OdbcSettings.h"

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
    std::unique_ptr<OdbcSettings> read;
    if (const Result result =
            OdbcSettings::Read(request.alias, request.user_name, request.password, context_.errors, &read);
        result != code::Ok) {
        return result;
    }
    std::shared_ptr<const OdbcSettings> settings = std::move(read);
    const std::chrono::milliseconds open_wait = settings->ConnectTimeout() + std::chrono::seconds(1);
    auto session = std::make_unique<OdbcSession>(*odbc, settings);
    std::int64_t unused = 0;
    const Result result = session->Run(
        "the connection",
        [](OdbcConnection& connection, ErrorStack& errors, std::int64_t*) {
            return connection.Connect(errors);
        },
        open_wait, nullptr, context_.errors, &unused);
    if (result == code::ServerBusy) {
        context_.errors.Raise(code::ServerConnectFailed, 0, "cannot connect to the ODBC data source");
        context_.errors.Add(code::ServerConnectFailed, 0, "no answer within the alias's CONNECT TIMEOUT");
    }
    if (result != code::Ok) {
        OdbcSession::Close(std::move(session));
        return result == code::ServerBusy ? code::ServerConnectFailed : result;
    }
    *database =
        std::make_unique<OdbcDatabase>(context_, std::move(session), open_wait, settings->CountTimeout());
    return code::Ok;
}

} // namespace engine
