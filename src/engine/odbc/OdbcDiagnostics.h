#pragma once

#include "Engine.h"
#include "odbc/OdbcHandle.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ErrorStack;

// The diagnostic records that a failed call left on its handle, carried to the error
// stack: each record "[SQLSTATE] message", a line an entry, as ServerMessage words it.
class OdbcDiagnostics {
public:
    // More records than this are left off; one failure rarely has more than two.
    static constexpr int MaxRecords = 4;

    struct Record {
        std::string state;
        int native = 0; // the driver's own code
        std::string message;
    };

    // The records of `handle`, as the driver wrote them.
    static std::vector<Record> Read(const OdbcLibrary& odbc, const OdbcHandle& handle);

    // Adds `records` under `code`.
    static void Carry(const std::vector<Record>& records, Result code, ErrorStack& errors);

    // Adds the records of `handle` under `code`. Returns the SQLSTATE of the first record,
    // empty when there is none.
    static std::string Carry(const OdbcLibrary& odbc, const OdbcHandle& handle, Result code,
                             ErrorStack& errors);

    // The records as one text, a record a line.
    static std::string Text(const std::vector<Record>& records);

    // Whether a record says that the connection is gone, whatever the driver calls it:
    // class 08, or a general error (HY000, S1000) that names the system's error of a
    // connection broken under it ("Write error: Broken pipe (32)", a reset, a closed
    // socket) or is a MySQL client's "server has gone away" or "lost connection" (2006,
    // 2013, 2055), as MariaDB's driver reports some of them.
    static bool ConnectionLost(const Record& record);

    // Whether `record` is the server's refusal of a login: a SQLSTATE of class 28, or
    // psqlODBC's failed connect (08001) that carries PostgreSQL's own words for one (a
    // wrong password, a role that does not exist or may not log in, no rule of
    // pg_hba.conf for it), since psqlODBC passes on libpq's text but not its SQLSTATE.
    // The server's words are its English ones: a server that speaks another language
    // gives a failed connect instead.
    static bool LoginRefused(const Record& record);
};

} // namespace engine
