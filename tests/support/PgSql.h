#pragma once

#include <string>

struct pg_conn;

namespace pgtest {

class PgCluster;

// A plain libpq session on a test cluster, for setting up what a test needs and for
// playing the other programs that write to the tables. Every failure throws
// std::runtime_error with the server's message.
class PgSql {
public:
    // As the cluster's superuser, or as `user` with `password`.
    PgSql(const PgCluster& cluster, const std::string& database);
    PgSql(const PgCluster& cluster, const std::string& database, const std::string& user,
          const std::string& password);
    ~PgSql();

    PgSql(const PgSql&) = delete;
    PgSql& operator=(const PgSql&) = delete;

    // Runs one or more statements.
    void Exec(const std::string& sql);
    // The first column of the first row of a query's result.
    std::string Scalar(const std::string& sql);

    // The text of `value` as an SQL string literal.
    static std::string Literal(const std::string& value);

private:
    pg_conn* connection_ = nullptr;
};

} // namespace pgtest
