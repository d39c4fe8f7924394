#pragma once

#include <optional>
#include <string_view>

namespace engine {

// How a connection to a PostgreSQL server is kept from giving a password to a server or
// a network that has not proved itself: which of libpq's sslmode, require_auth and
// channel_binding the driver sends. It is decided from where the hosts are, what the alias
// asks for, what the user's own environment already says, and what the libpq at hand can
// do; nothing else, so that every combination is tested as a table.
//
// Without an SSL MODE (nor the user's PGSSLMODE) the mode is "require", so that a password
// never goes in clear over TCP; a Unix socket needs no TLS. Over the network (any host
// that is not a socket, or hosts that PGHOSTADDR or a service may name) the server must
// also see SCRAM through to its proof: where libpq knows require_auth (libpq 16), it is
// "scram-sha-256" unless AUTH METHODS (or the user's PGREQUIREAUTH) says otherwise; with
// an older libpq, channel_binding is "require" over TLS unless CHANNEL BINDING (or the
// user's PGCHANNELBINDING) says otherwise.
class PgTransport {
public:
    // The user's own libpq settings that bear on it; each empty when unset.
    struct Environment {
        std::string_view host;            // PGHOST
        std::string_view host_address;    // PGHOSTADDR
        std::string_view service;         // PGSERVICE
        std::string_view ssl_mode;        // PGSSLMODE
        std::string_view require_auth;    // PGREQUIREAUTH
        std::string_view channel_binding; // PGCHANNELBINDING

        // The process's, as libpq will read them.
        static Environment OfProcess();
    };

    // What is asked for: the alias's values, each null when the alias leaves it out.
    struct Asked {
        std::string_view hosts; // SERVER NAME, empty when none
        std::optional<std::string_view> ssl_mode;
        std::optional<std::string_view> auth_methods;
        std::optional<std::string_view> channel_binding;
        bool knows_require_auth = false; // libpq 16 or later
        Environment environment;
    };

    // What is sent, each null when libpq is left to its own (or the user's) setting.
    std::optional<std::string_view> ssl_mode;
    std::optional<std::string_view> require_auth;
    std::optional<std::string_view> channel_binding;
    // AUTH METHODS was asked of a libpq that cannot honour it: the open must fail rather
    // than ignore it.
    bool auth_methods_refused = false;

    // The views point into `asked` or are the driver's own constants.
    static PgTransport Decide(const Asked& asked);

    // Whether every host libpq will try is a Unix socket.
    static bool OnlySockets(std::string_view alias_hosts, const Environment& environment);
};

} // namespace engine
