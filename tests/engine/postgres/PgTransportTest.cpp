#include "postgres/PgTransport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::PgTransport;
using Text = std::optional<std::string_view>;

std::string Shown(Text value) {
    return value ? std::string(*value) : "(not sent)";
}

// What is sent, for every case that the rules tell apart: where the hosts are, which
// libpq, what the user's environment says and what the alias asks.
TEST(PgTransportTest, WhatIsSentFollowsTheNetworkTheLibraryTheUserAndTheAlias) {
    struct Case {
        const char* name;
        PgTransport::Asked asked;
        Text ssl_mode;
        Text require_auth;
        Text channel_binding;
        bool refused = false;
    };
    PgTransport::Environment none;
    PgTransport::Environment pghost{"db.example", {}, {}, {}, {}, {}};
    PgTransport::Environment pghost_socket{"/tmp", {}, {}, {}, {}, {}};
    PgTransport::Environment service{{}, {}, "vorn", {}, {}, {}};
    PgTransport::Environment hostaddr{{}, "192.0.2.7", {}, {}, {}, {}};
    PgTransport::Environment user_tls{{}, {}, {}, "allow", {}, {}};
    PgTransport::Environment user_auth{{}, {}, {}, {}, "password", {}};
    PgTransport::Environment user_binding{{}, {}, {}, {}, {}, "disable"};
    const Case cases[] = {
        {"one host, libpq 15", {"db.example", {}, {}, {}, false, none}, "require", {}, "require"},
        {"one host, libpq 16", {"db.example", {}, {}, {}, true, none}, "require", "scram-sha-256", {}},
        {"a socket", {"/run/postgresql", {}, {}, {}, false, none}, "require", {}, {}},
        {"a socket, libpq 16", {"/run/postgresql", {}, {}, {}, true, none}, "require", {}, {}},
        {"an abstract socket", {"@vorn", {}, {}, {}, true, none}, "require", {}, {}},
        {"a socket and a host",
         {"/run/postgresql,db.example", {}, {}, {}, false, none},
         "require",
         {},
         "require"},
        {"the default socket", {"", {}, {}, {}, false, none}, "require", {}, {}},
        {"hosts of the environment", {"", {}, {}, {}, false, pghost}, "require", {}, "require"},
        {"a socket of the environment", {"", {}, {}, {}, true, pghost_socket}, "require", {}, {}},
        {"hosts of a service", {"", {}, {}, {}, false, service}, "require", {}, "require"},
        {"an address of the environment",
         {"/run/postgresql", {}, {}, {}, true, hostaddr},
         "require",
         "scram-sha-256",
         {}},
        {"without TLS on purpose", {"db.example", "disable", {}, {}, false, none}, "disable", {}, {}},
        {"without TLS, libpq 16",
         {"db.example", "prefer", {}, {}, true, none},
         "prefer",
         "scram-sha-256",
         {}},
        {"the user's TLS mode", {"db.example", {}, {}, {}, false, user_tls}, {}, {}, {}},
        {"the user's TLS mode that is TLS",
         {"db.example", {}, {}, {}, false, {{}, {}, {}, "verify-ca", {}, {}}},
         {},
         {},
         "require"},
        {"a verified server",
         {"db.example", "verify-full", {}, {}, false, none},
         "verify-full",
         {},
         "require"},
        {"binding widened", {"db.example", {}, {}, "prefer", false, none}, "require", {}, "prefer"},
        {"binding asked over a socket",
         {"/run/postgresql", {}, {}, "require", false, none},
         "require",
         {},
         "require"},
        {"the user's binding", {"db.example", {}, {}, {}, false, user_binding}, "require", {}, {}},
        {"methods widened",
         {"db.example", {}, "md5,scram-sha-256", {}, true, none},
         "require",
         "md5,scram-sha-256",
         {}},
        {"methods over a socket",
         {"/run/postgresql", {}, "password", {}, true, none},
         "require",
         "password",
         {}},
        {"the user's methods", {"db.example", {}, {}, {}, true, user_auth}, "require", {}, {}},
        {"methods that libpq 15 cannot honour",
         {"db.example", {}, "md5", {}, false, none},
         "require",
         {},
         "require",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PgTransport chosen = PgTransport::Decide(c.asked);
        EXPECT_EQ(Shown(chosen.ssl_mode), Shown(c.ssl_mode));
        EXPECT_EQ(Shown(chosen.require_auth), Shown(c.require_auth));
        EXPECT_EQ(Shown(chosen.channel_binding), Shown(c.channel_binding));
        EXPECT_EQ(chosen.auth_methods_refused, c.refused);
    }
}

// The promises, over every combination: a password never goes over the network in clear
// or to a server that has not proved itself, unless the alias or the user asked for it.
TEST(PgTransportTest, OverTheNetworkAPasswordGoesOnlyToAServerThatProvedItself) {
    const std::vector<std::string_view> hosts = {"db.example", "/run/postgresql", "", "/s,db.example"};
    const std::vector<PgTransport::Environment> environments = {
        {},
        {"db.example", {}, {}, {}, {}, {}},
        {{}, "192.0.2.7", {}, {}, {}, {}},
        {{}, {}, "vorn", {}, {}, {}},
        {{}, {}, {}, "disable", {}, {}},
        {{}, {}, {}, {}, "password", {}},
        {{}, {}, {}, {}, {}, "disable"},
    };
    const std::vector<Text> ssl_modes = {{}, "disable", "require", "verify-full"};
    const std::vector<Text> methods = {{}, "scram-sha-256,md5"};
    const std::vector<Text> bindings = {{}, "prefer"};
    int cases = 0;
    for (const std::string_view host : hosts) {
        for (const PgTransport::Environment& user : environments) {
            for (const bool libpq16 : {false, true}) {
                for (const Text ssl_mode : ssl_modes) {
                    for (const Text method : methods) {
                        for (const Text binding : bindings) {
                            const PgTransport::Asked asked{host, ssl_mode, method, binding, libpq16, user};
                            const PgTransport chosen = PgTransport::Decide(asked);
                            const bool network = !PgTransport::OnlySockets(host, user);
                            const bool widened_tls = ssl_mode.has_value() || !user.ssl_mode.empty();
                            SCOPED_TRACE(std::string(host) + " " + Shown(ssl_mode) + " " + Shown(method) +
                                         " " + Shown(binding) + (libpq16 ? " libpq 16" : " libpq 15"));
                            ++cases;
                            if (!widened_tls) {
                                EXPECT_EQ(Shown(chosen.ssl_mode), "require");
                            }
                            // libpq 16 checks SCRAM to its end; an older one only with binding,
                            // which needs TLS.
                            const std::string_view mode = chosen.ssl_mode ? *chosen.ssl_mode : user.ssl_mode;
                            const bool tls =
                                mode == "require" || mode == "verify-ca" || mode == "verify-full";
                            if (network && libpq16 && !method && user.require_auth.empty()) {
                                EXPECT_EQ(Shown(chosen.require_auth), "scram-sha-256");
                            }
                            if (network && !libpq16 && tls && !binding && user.channel_binding.empty()) {
                                EXPECT_EQ(Shown(chosen.channel_binding), "require");
                            }
                            // What the alias asks for is sent as asked, or refused.
                            if (method) {
                                EXPECT_TRUE(libpq16 ? chosen.require_auth == method
                                                    : chosen.auth_methods_refused);
                            }
                            if (binding) {
                                EXPECT_EQ(chosen.channel_binding, binding);
                            }
                            // Nothing is added where libpq's own rules already hold: a socket.
                            if (!network && !method) {
                                EXPECT_FALSE(chosen.require_auth.has_value());
                            }
                            if (!network && !binding) {
                                EXPECT_FALSE(chosen.channel_binding.has_value());
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 4 * 7 * 2 * 4 * 2 * 2);
}

} // namespace
