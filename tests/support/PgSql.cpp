/*
 * Holds one libpq connection from constructor to destructor and sends SQL text over it, one
 * blocking call at a time. Exec checks only that the statements succeeded, while Scalar also needs
 * a row to return. Each result is owned by a smart pointer, so it is freed even when an error is
 * thrown.
 */
#include "PgSql.h"

#include "PgCluster.h"

#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace pgtest {

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

} // namespace

PgSql::PgSql(const PgCluster& cluster, const std::string& database)
    : PgSql(cluster, database, PgCluster::AdminUser, "") {}

PgSql::PgSql(const PgCluster& cluster, const std::string& database, const std::string& user,
             const std::string& password) {
    // PortText returns a temporary; the named copy keeps the characters alive while `values`
    // points at them.
    const std::string port = cluster.PortText();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
    const char* values[] = {cluster.SocketFolder().c_str(),
                            port.c_str(),
                            database.c_str(),
                            user.c_str(),
                            password.c_str(),
                            "vorn-test",
                            nullptr};
    connection_ = PQconnectdbParams(keys, values, 0);
    if (PQstatus(connection_) != CONNECTION_OK) {
        // libpq hands back a connection object even on failure, and it owns the message. The text
        // is copied before PQfinish frees it, and the object is freed here because the destructor
        // will not run.
        const std::string message = PQerrorMessage(connection_);
        PQfinish(connection_);
        throw std::runtime_error("cannot connect to the test server: " + message);
    }
}

PgSql::~PgSql() {
    PQfinish(connection_);
}

void PgSql::Exec(const std::string& sql) {
    const Result result(PQexec(connection_, sql.c_str()), PQclear);
    // For several statements PQexec returns the last result and stops at the first failure, so
    // this one status covers them all.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(connection_));
    }
}

// A query that succeeds without rows throws as well. An SQL null comes back as an empty string,
// just like an empty value.
std::string PgSql::Scalar(const std::string& sql) {
    const Result result(PQexec(connection_, sql.c_str()), PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) < 1) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(connection_));
    }
    return PQgetvalue(result.get(), 0, 0);
}

// Doubles each single quote and wraps the whole in quotes: O'Neil becomes 'O''Neil'.
std::string PgSql::Literal(const std::string& value) {
    std::string text = "'";
    for (const char c : value) {
        text += c;
        if (c == '\'') {
            text += '\'';
        }
    }
    return text + "'";
}

} // namespace pgtest
