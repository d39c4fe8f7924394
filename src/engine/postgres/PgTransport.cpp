#include "postgres/PgTransport.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

} // namespace

PgTransport::Environment PgTransport::Environment::OfProcess() {
    return {Variable("PGHOST"),    Variable("PGHOSTADDR"),    Variable("PGSERVICE"),
            Variable("PGSSLMODE"), Variable("PGREQUIREAUTH"), Variable("PGCHANNELBINDING")};
}

// Those of the alias's SERVER NAME, else of the user's PGHOST, where an empty entry is
// libpq's default socket. Without either, the default socket, unless PGHOSTADDR or a
// service (PGSERVICE) may name hosts on the network, which counts as TCP.
bool PgTransport::OnlySockets(std::string_view alias_hosts, const Environment& environment) {
    if (!environment.host_address.empty()) {
        return false;
    }
    std::string_view hosts = alias_hosts;
    if (hosts.empty()) {
        if (environment.host.empty()) {
            return environment.service.empty();
        }
        hosts = environment.host;
    }
    for (std::size_t start = 0; start <= hosts.size();) {
        const std::size_t end = std::min(hosts.find(',', start), hosts.size());
        const std::string_view host = hosts.substr(start, end - start);
        if (!host.empty() && host.front() != '/' && host.front() != '@') {
            return false;
        }
        start = end + 1;
    }
    return true;
}

PgTransport PgTransport::Decide(const Asked& asked) {
    PgTransport chosen;
    const Environment& user = asked.environment;
    // A password goes only to a server that has shown itself over TLS, unless the alias
    // (or the user's own PGSSLMODE) says otherwise on purpose; over a Unix socket libpq
    // uses no TLS, and needs none.
    if (asked.ssl_mode || user.ssl_mode.empty()) {
        chosen.ssl_mode = asked.ssl_mode.value_or("require");
    }
    const std::string_view mode = asked.ssl_mode           ? *asked.ssl_mode
                                  : !user.ssl_mode.empty() ? user.ssl_mode
                                                           : std::string_view("require");
    const bool tls = mode == "require" || mode == "verify-ca" || mode == "verify-full";
    const bool network = !OnlySockets(asked.hosts, user);
    // Over the network the server must prove that it knows the password before the
    // connection counts as made: a server that claims success in the middle of SCRAM,
    // without its signature, may be one that only collects what the client sends. Where
    // libpq can refuse ways of logging in (version 16 and later), it allows only SCRAM,
    // which it then insists on seeing to its end. An older libpq checks that end only
    // with channel binding, which TLS makes possible: it is required over TLS.
    if (asked.knows_require_auth) {
        if (asked.auth_methods) {
            chosen.require_auth = *asked.auth_methods;
        } else if (network && user.require_auth.empty()) {
            chosen.require_auth = "scram-sha-256";
        }
    } else if (asked.auth_methods) {
        chosen.auth_methods_refused = true;
    }
    if (asked.channel_binding) {
        chosen.channel_binding = *asked.channel_binding;
    } else if (network && tls && !asked.knows_require_auth && user.channel_binding.empty()) {
        chosen.channel_binding = "require";
    }
    return chosen;
}

} // namespace engine
