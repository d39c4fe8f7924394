#pragma once

#include "Driver.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class DatabaseDirectory;
class DatabaseWorker;
class FolderWorkers;

// A folder of Paradox tables, held open so that tables are looked up in the folder
// itself while its path is renamed; when the folder is removed and made anew, its
// tables are looked for in the new one.
//
// The folder may be a share's, which may stop answering, so the folder's open and each
// table's open are jobs of the folder's worker (FolderWorkers), each waited for up to
// OpenTimeout, or as long as the caller's opens may wait when that is shorter; an open
// of a share that does not answer in that time fails, saying so. A table's open given
// up on keeps its answer for the next open of the same table.
class ParadoxDatabase final : public DriverDatabase {
public:
    // How long an open waits for a folder's share when nothing bounds it more: long enough
    // for a share that is being mounted or connected again.
    static constexpr std::chrono::seconds OpenTimeout{10};

    // Opens `folder` on its worker of `workers`. Ok, with the database in `*database`;
    // DirectoryNotFound; DirectoryUnreadable (also when the folder's share did not answer
    // in time, or no thread could be started for it).
    static Result Open(const DriverContext& context, FolderWorkers& workers, const std::string& folder,
                       std::unique_ptr<DriverDatabase>* database);

    // What the folder and the opens used ends on the worker's thread, after a job still
    // under way; the worker goes back to `workers`.
    ~ParadoxDatabase() override;

    ParadoxDatabase(const ParadoxDatabase&) = delete;
    ParadoxDatabase& operator=(const ParadoxDatabase&) = delete;

    // The table name is a plain file name in the folder, found as written first and then
    // without regard to case where the folder may be listed. Ok; InvalidTableName;
    // TableNotFound; AmbiguousTable; TableUnreadable (also when the folder's share did not
    // answer in time); CorruptHeader; NotATable; UnknownVersion; NoWriteAccess;
    // PasswordRequired.
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

private:
    class FolderJob;
    class TableJob;

    ParadoxDatabase(const DriverContext& context, FolderWorkers& workers)
        : context_(context), workers_(workers) {}

    DriverContext context_;
    FolderWorkers& workers_;
    // Null until the worker is taken from `workers_`.
    DatabaseWorker* worker_ = nullptr;
    // Shared with the tables' looks on the worker.
    std::shared_ptr<DatabaseDirectory> directory_;
    // The opens that were given up on before their answer came.
    std::vector<std::shared_ptr<TableJob>> unanswered_;
};

} // namespace engine
