#pragma once

#include "postgres/ClientLibrary.h"

#include <libpq-fe.h>
#include <memory>

namespace engine {

// Owners of libpq's two kinds of object, so that every path out of a call frees them.
struct PgConnectionFree {
    void operator()(PGconn* connection) const { Libpq().finish(connection); }
};
struct PgResultFree {
    void operator()(PGresult* result) const { Libpq().clear(result); }
};

using PgConnection = std::unique_ptr<PGconn, PgConnectionFree>;
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

} // namespace engine
