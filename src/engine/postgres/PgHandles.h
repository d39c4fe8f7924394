#pragma once

#include <libpq-fe.h>
#include <memory>

namespace engine {

// Owners of libpq's two kinds of object, so that every path out of a call frees them.
struct PgConnectionFree {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};

using PgConnection = std::unique_ptr<PGconn, PgConnectionFree>;
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

} // namespace engine
