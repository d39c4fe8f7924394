#pragma once

#include "postgres/PgClient.h"

#include <libpq-fe.h>
#include <memory>

namespace engine {

// Owners of libpq's two kinds of object, so that every path out of a call frees them
// through the client that made them.
struct PgConnectionFree {
    const PgClient* client = nullptr;
    void operator()(PGconn* connection) const { client->Finish(connection); }
};
struct PgResultFree {
    const PgClient* client = nullptr;
    void operator()(PGresult* result) const { client->Clear(result); }
};

using PgConnection = std::unique_ptr<PGconn, PgConnectionFree>;
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

} // namespace engine
