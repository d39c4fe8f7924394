#pragma once

#include "Engine.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class AliasParameters;
class ErrorStack;
class Password;
class PgLibrary;
class ServerLimits;

// How to reach one database on a PostgreSQL server, from the alias and the login: the
// connection parameters for libpq. The password is held as a Password, overwritten when
// the settings go away; it is never part of a text that could be shown.
class PgSettings {
public:
    // Reads "SERVER NAME", "PORT" (one port or a list, as the host list), "DATABASE NAME",
    // "USER NAME", "SCHEMA NAME", "SSL MODE" (one of libpq's modes), "AUTH METHODS" and
    // "CHANNEL BINDING" through `parameters`; each may be missing, and libpq then takes
    // its usual defaults. A user name given at the login replaces the alias's. How the
    // transport is secured PgTransport decides. No setting goes in the startup packet,
    // which poolers refuse: PgLink sets them in every transaction, and the user's own
    // PGOPTIONS and PGAPPNAME stand. Ok, or InvalidParameter naming the parameter and
    // saying what its value must be (also AUTH METHODS where libpq cannot honour it), or
    // saying what is wrong with the login (a zero byte; a password longer than
    // Password::MaxSize).
    static Result Read(AliasParameters& parameters, const PgLibrary& pq, const ServerLimits& limits,
                       std::string_view user_name, std::string_view password, std::string_view client_name,
                       ErrorStack& errors, std::unique_ptr<PgSettings>* settings);

    PgSettings();
    ~PgSettings();
    PgSettings(const PgSettings&) = delete;
    PgSettings& operator=(const PgSettings&) = delete;

    // Null-terminated keyword and value arrays for libpq's ...Params functions, valid
    // while the settings live and are not changed, and `passfile` as libpq's password
    // file where it is not null.
    struct Arrays {
        std::vector<const char*> keywords;
        std::vector<const char*> values;
    };
    Arrays Parameters(const char* passfile = nullptr) const;

    // The login's password, empty when none was given (libpq then looks in its password
    // file); for the login's backoff (LoginBackoff), never for a text.
    std::string_view LoginPassword() const;

    // Ties later connections to the server address that the first one reached, so that
    // connecting again never waits for a host name to be looked up; only where the
    // alias's SERVER NAME is one host name (not a list, a socket folder, or nothing, when
    // the environment or a service file names the hosts).
    void PinAddress(std::string_view address);

    const std::string& Schema() const { return schema_; }

private:
    std::vector<std::pair<std::string, std::string>> parameters_;
    std::unique_ptr<Password> password_;
    std::string schema_;
};

} // namespace engine
