#pragma once

#include "Engine.h"

#include <memory>
#include <string_view>

namespace engine {

class TableSource;
struct JobRun;

// What one server driver does for one database, on the database's worker thread, for the
// server database (ServerDatabase) that holds the worker and the jobs: the connection, and
// the opening of its tables. A statement that finds no connection makes one first, so a
// connection that broke is made again by the next job that needs it.
class DatabaseSource {
public:
    virtual ~DatabaseSource() = default;

    // Whether the connection is up as far as the source knows: asked from the callers'
    // thread, to give a job that must connect first the time for that.
    virtual bool Connected() const = 0;

    // Connects, by run.deadline: the database's open. Ok, or ServerConnectFailed with the
    // server's or the driver's words ("timeout expired" when it did not finish in time).
    virtual Result Connect(const JobRun& run) = 0;

    // Finds `name`, checked by ServerNames::TableName: as written, then without its
    // extension (ServerNames::Unextended), each as written before it is folded
    // (base::CaseFold); and checks that the login may read it, by run.deadline; its source goes to `table`.
    // Ok; InvalidTableName; TableNotFound; AmbiguousTable; ServerRejected (the server's own refusal, a table
    // the login may not read among them); ServerTimeout; ServerAnswerInvalid; ServerLost;
    // ServerConnectFailed.
    virtual Result OpenTable(std::string_view name, const JobRun& run,
                             std::unique_ptr<TableSource>* table) = 0;
};

} // namespace engine
