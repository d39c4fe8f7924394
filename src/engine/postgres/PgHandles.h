#pragma once

#include "postgres/PgLibrary.h"

#include <libpq-fe.h>
#include <memory>

namespace engine {

// Owners of libpq's two kinds of object, so that every path out of a call frees them
// through the client that made them.
struct PgConnectionFree {
    const PgLibrary* pq = nullptr;
    void operator()(PGconn* connection) const { pq->finish(connection); }
};
struct PgResultFree {
    const PgLibrary* pq = nullptr;
    void operator()(PGresult* result) const { pq->clear(result); }
};

using PgConnection = std::unique_ptr<PGconn, PgConnectionFree>;
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

} // namespace engine
