#include "server/ServerTable.h"

#include "ErrorStack.h"
#include "server/DatabaseSource.h"
#include "server/ServerLimits.h"
#include "server/TableSource.h"
#include "work/CallerWaits.h"
#include "work/DatabaseWorker.h"

namespace engine {

// The counting of one table on the worker's thread: the source and a job for each count.
class ServerTable::Counting {
public:
    class Job final : public DatabaseJob {
    public:
        Job(Counting& counting, bool exact, std::string what)
            : DatabaseJob(std::move(what)), counting_(counting), exact_(exact) {}

        Result Run(const JobRun& run) override { return counting_.Count(exact_, run, &rows); }

        // The count's answer, for the caller once the call is Ok.
        std::int64_t rows = -1;

    private:
        Counting& counting_;
        const bool exact_;
    };

    Counting(std::string name, std::unique_ptr<TableSource> source, std::int64_t limit)
        : exact(*this, true, "the exact count of " + name), plain(*this, false, "the count of " + name),
          name_(std::move(name)), source_(std::move(source)), limit_(limit),
          skipped_("more than " + std::to_string(limit) + " rows") {}

    Job exact;
    Job plain;

private:
    Result Count(bool exact, const JobRun& run, std::int64_t* rows);
    Result Gone(const JobRun& run, std::string_view why) const;

    const std::string name_;
    const std::unique_ptr<TableSource> source_;
    const std::int64_t limit_;
    // The second entry of a skipped count, made once rather than on every count.
    const std::string skipped_;
};

Result ServerTable::Counting::Gone(const JobRun& run, std::string_view why) const {
    run.errors.Raise(code::TableGone, 0, name_);
    return run.errors.Add(code::TableGone, 0, why);
}

Result ServerTable::Counting::Count(bool exact, const JobRun& run, std::int64_t* rows) {
    for (int attempt = 0;; ++attempt) {
        const bool again = attempt > 0;
        bool skipped = false;
        const Result result =
            exact ? source_->Exact(limit_, run, rows, &skipped) : source_->Estimate(run, rows);
        // The source connects again at its next statement, while there is time for it.
        if (result == code::ServerLost && !again && !run.deadline.Passed()) {
            continue;
        }
        if (result == code::TableGone) {
            if (again) {
                return Gone(run, "changed while it was being counted");
            }
            const Result followed = source_->Follow(run);
            if (followed == code::TableNotFound || followed == code::AmbiguousTable) {
                return Gone(run, "no longer in the database");
            }
            if (followed != code::Ok) {
                return followed;
            }
            continue;
        }
        if (result != code::Ok) {
            return result;
        }
        if (skipped) {
            run.errors.Raise(code::CountSkipped, 0, name_);
            return run.errors.Add(code::CountSkipped, 0, skipped_);
        }
        if (*rows > INT32_MAX) {
            run.errors.Raise(code::CountTooLarge, 0, name_);
            return run.errors.Add(code::CountTooLarge, 0,
                                  "the server counts " + std::to_string(*rows) + " rows");
        }
        return code::Ok;
    }
}

ServerTable::ServerTable(const DriverContext& context, DatabaseWorker& worker, const DatabaseSource& database,
                         const ServerLimits& limits, std::string name, std::unique_ptr<TableSource> source)
    : context_(context), worker_(worker), database_(database), limits_(limits),
      counting_(std::make_shared<Counting>(std::move(name), std::move(source), limits.ExactCountLimit())),
      exact_(counting_, &counting_->exact), plain_(counting_, &counting_->plain) {}

ServerTable::~ServerTable() {
    exact_.reset();
    plain_.reset();
    worker_.Release(std::move(counting_));
}

Result ServerTable::Count(const std::shared_ptr<DatabaseJob>& job, const std::int64_t& rows,
                          std::int32_t* count) {
    const Deadline deadline = limits_.CountDeadline(database_.Connected());
    DatabaseWorker::Wait wait{&context_.waits.counts, false};
    // A program that asks again (a tick, a round) waits for a count that must connect first
    // no longer than for any other, so that a server that does not answer holds it once,
    // not once for each table; the connection goes on being made, and its count is the
    // next call's.
    if (context_.waits.again.count() > 0) {
        wait.longest = limits_.CountTimeout() + DatabaseWorker::Grace;
    }
    const Result result = worker_.Call(job, deadline, wait, context_.errors);
    if (result == code::Ok) {
        *count = static_cast<std::int32_t>(rows);
    }
    return result;
}

Result ServerTable::GetExactRecordCount(std::int32_t* count) {
    return Count(exact_, counting_->exact.rows, count);
}

Result ServerTable::GetRecordCount(std::int32_t* count) {
    return Count(plain_, counting_->plain.rows, count);
}

} // namespace engine
