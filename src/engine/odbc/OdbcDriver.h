#pragma once

#include "Driver.h"
#include "server/LoginBackoffs.h"
#include "server/ServerKeys.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class OdbcLibrary;

// The driver of aliases of TYPE ODBC: any data source that unixODBC reaches, named by a
// data source name from odbc.ini or by a driver and its server, with the caller's login.
// The driver manager is loaded when the first such alias is opened. Every call of one
// database runs on a thread of its own, so no count holds its caller past its wait; the
// session is read-only where the driver allows, and the driver sends nothing but SELECT
// statements and catalogue calls.
class OdbcDriver final : public Driver {
public:
    // The keys of an alias of this type besides TYPE: those that OdbcSettings and
    // ServerLimits read.
    static constexpr std::string_view OwnKeys[] = {
        "ODBC DSN",    // a data source of odbc.ini
        "ODBC DRIVER", // a driver of odbcinst.ini, for a connection without a data source
    };
    static constexpr auto Keys = ServerKeys::Join(OwnKeys, ServerKeys::Place, ServerLimits::Keys);

    // Gives the driver manager to use, or null with the reason in `why`; asked at every
    // open, so that the real one is loaded only when the first ODBC alias is opened.
    using LibrarySource = std::function<const OdbcLibrary*(std::string* why)>;

    // With the process's driver manager (LoadOdbc).
    explicit OdbcDriver(const DriverContext& context);
    OdbcDriver(const DriverContext& context, LibrarySource library);

    static std::unique_ptr<Driver> Create(const DriverContext& context);

    // Connects, by the alias's CONNECT TIMEOUT (ServerDatabase::Open). An empty password
    // leaves the password to the data source's own settings. Ok; InvalidParameter (an
    // alias value out of range, or one that no connection string can carry);
    // LoginRefused with the driver's diagnostics (a wrong password, an unknown user),
    // also at once while the same login waits out its pause (LoginBackoff);
    // ServerConnectFailed with the driver's diagnostics, or with the reason the driver
    // manager cannot be loaded.
    Result OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) override;

private:
    DriverContext context_;
    LibrarySource library_;
    // Every database opened for one alias and user shares its login's backoff.
    LoginBackoffs logins_;
};

} // namespace engine
