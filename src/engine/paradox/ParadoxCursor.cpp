#include "ParadoxCursor.h"

#include "paradox/ParadoxTable.h"
#include "work/CallerWaits.h"
#include "work/DatabaseJob.h"
#include "work/DatabaseWorker.h"

namespace engine {

// The table and a job for each of its looks, shared with the worker.
class ParadoxCursor::Counting {
public:
    class Job final : public DatabaseJob {
    public:
        Job(ParadoxTable& table, bool exact, std::string what)
            : DatabaseJob(std::move(what)), table_(table), exact_(exact) {}

        // The session's passwords stay on the callers' thread: a protected replacement is
        // checked there.
        Result Run(const JobRun& run) override { return table_.Look(exact_, nullptr, run.errors, &count); }

        // The look's answer, for the caller once the call is Ok.
        std::int32_t count = -1;

    private:
        ParadoxTable& table_;
        const bool exact_;
    };

    Counting(std::unique_ptr<ParadoxTable> looked_at, const std::string& file_name)
        : table(std::move(looked_at)), exact(*table, true, "the exact count of " + file_name),
          plain(*table, false, "the count of " + file_name) {}

    const std::unique_ptr<ParadoxTable> table;
    Job exact;
    Job plain;
};

ParadoxCursor::ParadoxCursor(const DriverContext& context, DatabaseWorker& worker,
                             std::unique_ptr<ParadoxTable> table, const std::string& file_name)
    : context_(context), worker_(worker), counting_(std::make_shared<Counting>(std::move(table), file_name)),
      exact_(counting_, &counting_->exact), plain_(counting_, &counting_->plain) {}

ParadoxCursor::~ParadoxCursor() {
    exact_.reset();
    plain_.reset();
    worker_.Release(std::move(counting_));
}

Result ParadoxCursor::Count(bool exact, std::int32_t* count) {
    ParadoxTable& table = *counting_->table;
    if (!exact && plain_kept_) {
        plain_kept_ = false;
        if (!plain_until_.Passed()) {
            return table.PlainOfLook(context_.errors, count);
        }
    }
    plain_kept_ = false;
    // While the worker runs no job, nothing else touches the table or its folder; the
    // worker is asked first, so that the table is only read once that is known.
    const Result result = !worker_.Busy() && table.Local()
                              ? table.Look(exact, &context_.passwords, context_.errors, count)
                              : CountOnWorker(exact, count);
    if (exact && result != code::Ok && result != code::ShareBusy) {
        plain_kept_ = true;
        plain_until_ = Deadline::In(PlainFollowsWithin);
    }
    return result;
}

Result ParadoxCursor::CountOnWorker(bool exact, std::int32_t* count) {
    Counting::Job& job = exact ? counting_->exact : counting_->plain;
    Result result = worker_.Call(exact ? exact_ : plain_, Deadline::In(CountTimeout),
                                 {&context_.waits.counts, false}, context_.errors);
    if (result == code::ShareBusy) {
        return result;
    }
    // The look is over, so the table is the caller's again.
    ParadoxTable& table = *counting_->table;
    if (table.Unchecked()) {
        TableFile let_go;
        result = table.CheckReplacement(context_.passwords, result, context_.errors, &let_go);
        if (let_go.IsOpen()) {
            worker_.Release(std::make_shared<TableFile>(std::move(let_go)));
        }
    }
    if (result == code::Ok) {
        *count = job.count;
    }
    return result;
}

} // namespace engine
