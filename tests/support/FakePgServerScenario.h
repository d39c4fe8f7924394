#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakepg {

// A cell of a row as the server sends it: text, or null.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// How the server ends its answer to one statement.
enum class Fate {
    Answer,    // all of it
    CutMidRow, // up to the middle of its first row (of its last message when it has none), then hangs up
    Silence,   // nothing at all; the connection stays open until the server stops
};

// The fields of an ErrorResponse or a NoticeResponse.
struct ServerText {
    std::string severity = "ERROR";
    std::string sqlstate = "XX000";
    std::string message;
    std::string detail;
    std::string hint;
};

// The server's answer to one statement: rows with their description, a bare command
// tag, or an error; any notices go first. Every column is described as text.
struct Reply {
    std::vector<std::string> columns;
    std::vector<Row> rows;
    // How many times over `rows` are sent, for answers of millions of rows.
    std::size_t repeat = 1;
    // The CommandComplete tag; empty gives "SELECT <rows>".
    std::string tag;
    std::optional<ServerText> error;
    std::vector<ServerText> notices;
    // Whether the rows come again as a second answer to the same statement.
    bool twice = false;
    Fate fate = Fate::Answer;

    static Reply Rows(std::vector<std::string> columns, std::vector<Row> rows);
    static Reply Command(std::string tag);
    static Reply Error(std::string sqlstate, std::string message);
};

// One statement as the server received it, by either query protocol.
struct Statement {
    std::string sql;
    std::vector<Cell> parameters;
};

// How the server answers the login.
enum class Auth {
    Trust,               // AuthenticationOk at once
    Cleartext,           // asks for the password in clear text, then says OK
    ScramOkWithoutProof, // starts SCRAM-SHA-256, then says OK without sending its own proof
    ScramStopsMidway,    // starts SCRAM-SHA-256, then hangs up after the client's first message
};

// One test's server: how it logs in and what it answers to each statement. `answer` runs
// on the server's threads, one for each connection, so what it shares must be safe to share.
struct Scenario {
    Auth auth = Auth::Trust;
    // Whether the server takes up a client's request for TLS, with a certificate of its
    // own that nobody signed.
    bool tls = false;
    // Startup parameters the server refuses, as a connection pooler refuses those it does
    // not know ("unsupported startup parameter"), ending the connection.
    std::vector<std::string> refused_parameters;
    std::function<Reply(const Statement&)> answer;
};

// What the server was sent, for the test to check afterwards.
struct Seen {
    int connections = 0;
    int encryption_requests = 0;
    int encrypted_connections = 0;
    // Each startup message's parameters.
    std::vector<std::map<std::string, std::string>> startups;
    // The bodies of every password and SASL message.
    std::vector<std::string> passwords;
    std::vector<std::string> statements;
    // The names of the statements prepared by name, which a pooler's clients may not share.
    std::vector<std::string> named_statements;
};

} // namespace fakepg
