#include "ParadoxDatabase.h"

#include "ErrorStack.h"
#include "PasswordList.h"
#include "paradox/DatabaseDirectory.h"
#include "paradox/FolderWorkers.h"
#include "paradox/ParadoxCursor.h"
#include "paradox/ParadoxTable.h"
#include "paradox/TableFile.h"
#include "work/CallerWaits.h"
#include "work/DatabaseWorker.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {

using Clock = DatabaseWorker::Clock;

// Fails an open whose share did not answer within `waited`, the time it was given: the
// failure's own code, the path, and what happened, in place of the worker's entries. The
// time is said in whole seconds, or in tenths below a second.
Result NotAnswered(ErrorStack& errors, Result code, const std::string& path, Clock::duration waited) {
    const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    char seconds[48];
    if (milliseconds >= 1000) {
        const long long whole = milliseconds / 1000;
        std::snprintf(seconds, sizeof seconds, "%lld second%s", whole, whole == 1 ? "" : "s");
    } else {
        std::snprintf(seconds, sizeof seconds, "0.%lld seconds",
                      std::clamp((milliseconds + 50) / 100, 1LL, 9LL));
    }
    errors.Raise(code, 0, path);
    return errors.Add(code, 0, std::string("its share did not answer within ") + seconds);
}

} // namespace

class ParadoxDatabase::FolderJob final : public DatabaseJob {
public:
    explicit FolderJob(const std::string& path) : DatabaseJob("the opening of " + path), path_(path) {}

    Result Run(const JobRun& run) override {
        auto opened = std::make_shared<DatabaseDirectory>();
        const Result result = opened->Open(path_, run.errors);
        if (result == code::Ok) {
            directory = std::move(opened);
        }
        return result;
    }

    // The answer: the folder, held open.
    std::shared_ptr<DatabaseDirectory> directory;

private:
    const std::string path_;
};

class ParadoxDatabase::TableJob final : public DatabaseJob {
public:
    TableJob(std::shared_ptr<DatabaseDirectory> directory, std::string_view name, OpenMode mode)
        : DatabaseJob("the opening of " + std::string(name)), name(name), mode(mode),
          directory_(std::move(directory)) {}

    // The session's passwords stay on the callers' thread: a protected table is checked
    // there, once the open has read its header.
    Result Run(const JobRun& run) override {
        mode_t type = 0;
        if (const Result result = directory_->FindTable(name, &file_name, &type, run.errors);
            result != code::Ok) {
            return result;
        }
        return file.Open(*directory_, file_name, type, mode, nullptr, run.errors);
    }

    const std::string name;
    const OpenMode mode;
    // The answer: the file, and the name it was found under.
    std::string file_name;
    TableFile file;

private:
    const std::shared_ptr<DatabaseDirectory> directory_;
};

Result ParadoxDatabase::Open(const DriverContext& context, FolderWorkers& workers, const std::string& folder,
                             std::unique_ptr<DriverDatabase>* database) {
    std::unique_ptr<ParadoxDatabase> opened(new ParadoxDatabase(context, workers));
    try {
        opened->worker_ = &workers.Take(folder);
    } catch (const std::system_error& error) {
        context.errors.RaiseSystem(code::DirectoryUnreadable, error.code().value(), folder);
        return context.errors.Add(code::DirectoryUnreadable, 0, "no thread could be started to read it");
    }
    const auto job = std::make_shared<FolderJob>(folder);
    const Clock::time_point start = Clock::now();
    const Result result = opened->worker_->Call(job, Deadline::In(OpenTimeout, start),
                                                {context.waits.opens, true}, context.errors);
    if (result == code::ShareBusy) {
        return NotAnswered(context.errors, code::DirectoryUnreadable, folder, Clock::now() - start);
    }
    if (result != code::Ok) {
        return result;
    }
    opened->directory_ = std::move(job->directory);
    *database = std::move(opened);
    return code::Ok;
}

ParadoxDatabase::~ParadoxDatabase() {
    if (worker_ == nullptr) {
        return;
    }
    for (std::shared_ptr<TableJob>& job : unanswered_) {
        worker_->Release(std::move(job));
    }
    if (directory_) {
        worker_->Release(std::move(directory_));
    }
    workers_.Give(*worker_);
}

Result ParadoxDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    if (!DatabaseDirectory::IsPlainName(request.name)) {
        return context_.errors.Raise(code::InvalidTableName, 0, request.name);
    }
    const auto kept = std::find_if(unanswered_.begin(), unanswered_.end(), [&](const auto& job) {
        return job->name == request.name && job->mode == request.open_mode;
    });
    std::shared_ptr<TableJob> job;
    if (kept != unanswered_.end()) {
        job = *kept;
        unanswered_.erase(kept);
    } else {
        job = std::make_shared<TableJob>(directory_, request.name, request.open_mode);
    }
    const Clock::time_point start = Clock::now();
    const Result result =
        worker_->Call(job, Deadline::In(OpenTimeout, start), {context_.waits.opens, true}, context_.errors);
    if (result == code::ShareBusy) {
        unanswered_.push_back(job);
        return NotAnswered(context_.errors, code::TableUnreadable, directory_->PathOf(request.name),
                           Clock::now() - start);
    }
    if (result != code::Ok) {
        return result;
    }
    // The open is over, so its answer is the caller's.
    if (!job->file.Unlocks(context_.passwords)) {
        worker_->Release(std::make_shared<TableFile>(std::move(job->file)));
        return context_.errors.Raise(code::PasswordRequired, 0, directory_->PathOf(job->file_name));
    }
    const std::string& file_name = job->file_name;
    *cursor =
        std::make_unique<ParadoxCursor>(context_, *worker_,
                                        std::make_unique<ParadoxTable>(directory_, std::string(request.name),
                                                                       file_name, std::move(job->file)),
                                        file_name);
    return code::Ok;
}

} // namespace engine
