#pragma once

#include "Driver.h"
#include "server/LoginBackoffs.h"
#include "server/ServerKeys.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class PgLibrary;

// The driver of aliases of TYPE POSTGRESQL: a database on a PostgreSQL server, reached
// through libpq with the alias's parameters and the caller's login. The session is
// read-only on the server, and the driver sends nothing but SELECT statements.
class PgDriver final : public Driver {
public:
    // Gives the libpq to use, or null with the reason in `why`; asked at every open, so
    // that the real library is loaded only when the first server database is opened.
    using LibrarySource = std::function<const PgLibrary*(std::string* why)>;

    // With the process's libpq (LoadLibpq).
    explicit PgDriver(const DriverContext& context);
    PgDriver(const DriverContext& context, LibrarySource library);

    // The keys of an alias of this type besides TYPE: those that PgSettings and
    // ServerLimits read.
    static constexpr std::string_view OwnKeys[] = {
        "SSL MODE",        // sslmode
        "AUTH METHODS",    // require_auth
        "CHANNEL BINDING", // channel_binding
    };
    static constexpr auto Keys = ServerKeys::Join(ServerKeys::Place, OwnKeys, ServerLimits::Keys);

    static std::unique_ptr<Driver> Create(const DriverContext& context);

    // Connects, by the alias's CONNECT TIMEOUT (ServerDatabase::Open). An empty password
    // leaves the password to libpq's password file; PGPASSWORD is never used (it is gone
    // from the environment before main). Ok; InvalidParameter (an alias value out of
    // range); LoginRefused with the server's message (a wrong password, a role that does
    // not exist), also at once while the same login waits out its pause (LoginBackoff);
    // ServerConnectFailed with the server's or libpq's message, or with the reason libpq
    // itself cannot be loaded.
    Result OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) override;

private:
    DriverContext context_;
    LibrarySource library_;
    // Every database opened for one alias and user shares its login's backoff.
    LoginBackoffs logins_;
};

} // namespace engine
