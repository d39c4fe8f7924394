#pragma once

#include <string>
#include <string_view>

namespace engine {

// libpq's words for a connection it could not make, read for what the driver needs of
// them. The driver asks libpq for verbose errors while connecting, so that a server's
// refusal carries its SQLSTATE ("FATAL:  28P01: password authentication failed ..."),
// which tells a refused login from every other failure in any language the server
// speaks; the text shown is then made as libpq's default words would be, without the
// SQLSTATE and the server's source location, and without any line that names the
// password file, which is libpq's choice and none of the alias's.
struct PgConnectFailure {
    // The lines to show, one a line: libpq's "connection to server ... failed: FATAL: ..."
    // is split after "failed:", so that a bounded entry cannot lose the server's answer
    // behind the place it tried.
    std::string text;
    // The SQLSTATE of the server error in the message: the first of class 28 (a refused
    // login) where one host of several refused it, else the first; empty when there is
    // none (libpq's own failures: a host not found, a timeout, TLS).
    std::string state;

    // Reads `message`; `password_file` is the file libpq reads passwords from, empty when
    // none is known.
    static PgConnectFailure Read(std::string_view message, std::string_view password_file);
};

} // namespace engine
