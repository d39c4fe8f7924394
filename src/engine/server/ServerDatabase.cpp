#include "server/ServerDatabase.h"

#include "ErrorStack.h"
#include "server/DatabaseSource.h"
#include "server/ServerNames.h"
#include "server/ServerTable.h"
#include "server/TableSource.h"
#include "work/CallerWaits.h"
#include "work/DatabaseWorker.h"

#include <algorithm>

namespace engine {

class ServerDatabase::ConnectJob final : public DatabaseJob {
public:
    explicit ConnectJob(DatabaseSource& source) : DatabaseJob("the connection"), source_(source) {}

    Result Run(const JobRun& run) override { return source_.Connect(run); }

private:
    DatabaseSource& source_;
};

class ServerDatabase::OpenJob final : public DatabaseJob {
public:
    OpenJob(DatabaseSource& source, std::string name)
        : DatabaseJob("the opening of " + name), name(std::move(name)), source_(source) {}

    Result Run(const JobRun& run) override { return source_.OpenTable(name, run, &table); }

    const std::string name;
    // The answer: the table's source.
    std::unique_ptr<TableSource> table;

private:
    DatabaseSource& source_;
};

ServerDatabase::ServerDatabase(const DriverContext& context, const ServerLimits& limits,
                               std::unique_ptr<DatabaseSource> source)
    : context_(context), limits_(limits), worker_(std::make_unique<DatabaseWorker>(context.waits.again)),
      source_(std::move(source)) {}

ServerDatabase::~ServerDatabase() {
    // A table's source that an open made ends where it was made.
    for (std::shared_ptr<OpenJob>& job : unanswered_) {
        worker_->Release(std::move(job));
    }
    DatabaseWorker::Retire(std::move(worker_), std::move(source_));
}

Result ServerDatabase::Open(const DriverContext& context, const ServerLimits& limits,
                            std::unique_ptr<DatabaseSource> source,
                            std::unique_ptr<DriverDatabase>* database) {
    std::unique_ptr<ServerDatabase> opened(new ServerDatabase(context, limits, std::move(source)));
    const Result result =
        opened->worker_->Call(std::make_shared<ConnectJob>(*opened->source_), limits.ConnectDeadline(),
                              {context.waits.opens, true}, context.errors);
    if (result == code::ServerBusy) {
        context.errors.Raise(code::ServerConnectFailed, 0, "cannot connect to the database server");
        return context.errors.Add(code::ServerConnectFailed, 0,
                                  "no answer within its time (CONNECT TIMEOUT)");
    }
    if (result != code::Ok) {
        return result;
    }
    *database = std::move(opened);
    return code::Ok;
}

Result ServerDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    std::string_view server_name;
    if (const Result result = ServerNames::TableName(request.name, context_.errors, &server_name);
        result != code::Ok) {
        return result;
    }
    const auto kept = std::find_if(unanswered_.begin(), unanswered_.end(),
                                   [&](const auto& job) { return job->name == server_name; });
    std::shared_ptr<OpenJob> job;
    if (kept != unanswered_.end()) {
        job = *kept;
        unanswered_.erase(kept);
    } else {
        job = std::make_shared<OpenJob>(*source_, std::string(server_name));
    }
    const Result result = worker_->Call(job, limits_.OpenDeadline(source_->Connected()),
                                        {context_.waits.opens, true}, context_.errors);
    if (result == code::ServerBusy) {
        unanswered_.push_back(std::move(job));
        return result;
    }
    if (result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<ServerTable>(context_, *worker_, *source_, limits_, job->name,
                                            std::move(job->table));
    return code::Ok;
}

} // namespace engine
