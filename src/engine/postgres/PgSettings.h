#pragma once

#include "Engine.h"
#include "postgres/PgLibrary.h"
#include "server/ServerLimits.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ErrorStack;

// How to reach one database on a PostgreSQL server, from the alias and the login: the
// connection parameters for libpq and the limits of a count. The password is held in a
// buffer of its own that is overwritten when the settings go away; it is never part of
// a text that could be shown.
class PgSettings {
public:
    static constexpr std::chrono::seconds DefaultConnectTimeout = ServerLimits::ConnectTimeout;
    static constexpr std::chrono::milliseconds DefaultCountTimeout = ServerLimits::CountTimeout;
    static constexpr std::int64_t DefaultExactCountLimit = ServerLimits::ExactCountLimit;

    // Reads "SERVER NAME", "PORT" (one port or a list, as the host list), "DATABASE NAME",
    // "USER NAME", "SCHEMA NAME", "SSL MODE" (one of libpq's modes), "CONNECT TIMEOUT"
    // (seconds), "COUNT TIMEOUT" (milliseconds) and "EXACT COUNT LIMIT" (rows) through
    // AliasParameters; each may be missing, and libpq then takes its usual defaults. A
    // user name given at the login replaces the alias's.
    //
    // Without an SSL MODE (nor the user's PGSSLMODE) the mode is "require", so that a
    // password never goes in clear over TCP; a Unix socket needs no TLS. Over the network
    // (any host that is not a socket, or hosts a service may name) the server must also
    // see SCRAM through to its proof: where `client` knows require_auth (libpq 16),
    // require_auth is "scram-sha-256" unless "AUTH METHODS" (or the user's PGREQUIREAUTH)
    // says otherwise; with an older libpq, channel_binding is "require" over TLS unless
    // "CHANNEL BINDING" (or the user's PGCHANNELBINDING) says otherwise.
    // No setting goes in the startup packet, which poolers refuse: PgLink sets them
    // in every transaction, and the user's own PGOPTIONS and PGAPPNAME stand. Ok, or
    // InvalidParameter naming the parameter and saying what its value must be (also
    // AUTH METHODS where libpq cannot honour it).
    static Result Read(const PgLibrary& pq, const AliasDescription& alias, std::string_view user_name,
                       std::string_view password, std::string_view client_name, ErrorStack& errors,
                       std::unique_ptr<PgSettings>* settings);

    PgSettings() = default;
    ~PgSettings();
    PgSettings(const PgSettings&) = delete;
    PgSettings& operator=(const PgSettings&) = delete;

    // Null-terminated keyword and value arrays for libpq's ...Params functions, valid
    // while the settings live and are not changed.
    struct Arrays {
        std::vector<const char*> keywords;
        std::vector<const char*> values;
    };
    Arrays Parameters() const;

    // Ties later connections to the server address that the first one reached, so that
    // connecting again never waits for a host name to be looked up; only where the
    // alias's SERVER NAME is one host name (not a list, a socket folder, or nothing, when
    // the environment or a service file names the hosts).
    void PinAddress(std::string_view address);

    const std::string& Schema() const { return schema_; }
    std::chrono::seconds ConnectTimeout() const { return connect_timeout_; }
    std::chrono::milliseconds CountTimeout() const { return count_timeout_; }
    std::int64_t ExactCountLimit() const { return exact_count_limit_; }

private:
    std::vector<std::pair<std::string, std::string>> parameters_;
    std::unique_ptr<char[]> password_;
    std::size_t password_size_ = 0;
    std::string schema_;
    std::chrono::seconds connect_timeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds count_timeout_ = DefaultCountTimeout;
    std::int64_t exact_count_limit_ = DefaultExactCountLimit;
};

} // namespace engine
