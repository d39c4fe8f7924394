/*
 * Passes jobs from callers to one thread and hands their answers back within a bounded wait. Call
 * puts a job in current_ and sleeps on changed_; Run takes it, runs it without the lock, stores
 * the answer in the job and clears current_. mutex_ guards the job's state as well as the worker's
 * own, and changed_ serves both directions, so waits test a predicate and signals go to all
 * waiters. A job that outlasts its caller stays in current_, and a later Call of it picks up the
 * wait or the kept answer.
 */
#include "work/DatabaseWorker.h"

#include "work/WaitBudget.h"

#include <algorithm>
#include <new>

namespace engine {

// With a job asked again every 2 s and a minimum of 5 s, an answer is kept for 7 s.
DatabaseWorker::DatabaseWorker(std::chrono::milliseconds asked_again, Clock::duration minimum_keep,
                               Result unanswered)
    : keep_(asked_again + minimum_keep), asked_again_(asked_again.count() > 0), unanswered_(unanswered) {
    thread_ = std::thread(&DatabaseWorker::Run, this);
}

DatabaseWorker::~DatabaseWorker() {
    Stop();
    thread_.join();
    // What is left goes here, now that no job can run any more.
    current_.reset();
    released_.clear();
}

void DatabaseWorker::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Two sleepers need waking: a job that watches wake_ in its own wait, and Run or a caller on
    // changed_.
    wake_.Signal();
    changed_.notify_all();
}

bool DatabaseWorker::Busy() const {
    const std::lock_guard lock(mutex_);
    return current_ != nullptr;
}

bool DatabaseWorker::Idle(Clock::duration within) {
    std::unique_lock lock(mutex_);
    // releasing_ counts too, because released_ is already empty while its former contents are
    // still ending.
    return changed_.wait_for(lock, within, [this] { return !current_ && released_.empty() && !releasing_; });
}

void DatabaseWorker::Release(std::shared_ptr<void> what) noexcept {
    std::unique_lock lock(mutex_);
    try {
        released_.push_back(std::move(what));
    } catch (const std::bad_alloc&) {
        // What the job under way may still use ends once it has returned.
        changed_.wait(lock, [this] { return !current_; });
        lock.unlock();
        what.reset();
        return;
    }
    lock.unlock();
    changed_.notify_all();
}

void DatabaseWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(
            lock, [this] { return stopping_ || !released_.empty() || (current_ && !current_->started_); });
        // Comes before the test of stopping_, so that what was released by then still ends on this
        // thread.
        if (!released_.empty()) {
            std::vector<std::shared_ptr<void>> going;
            // Swapped out under the lock, so that slow destructors run without it and Release can
            // queue more meanwhile.
            going.swap(released_);
            releasing_ = true;
            lock.unlock();
            going.clear();
            lock.lock();
            releasing_ = false;
            changed_.notify_all();
            continue;
        }
        if (stopping_) {
            return;
        }
        // Its own hold on the job, so that the job outlives a caller that lets go of it.
        std::shared_ptr<DatabaseJob> job = current_;
        job->started_ = true;
        const Deadline deadline = job->deadline_;
        lock.unlock();
        // The swap after the previous job left that job's older entries here.
        thread_errors_.Clear();
        Result code = code::Ok;
        // An exception that left the thread's function would end the whole process, so each
        // becomes a code.
        try {
            code = job->Run(JobRun{thread_errors_, deadline, wake_});
        } catch (const std::bad_alloc&) {
            code = thread_errors_.Raise(code::OutOfMemory, 0, {});
        } catch (...) {
            code = thread_errors_.Raise(code::EngineLoadFailed, 0, "a database's work failed unexpectedly");
        }
        lock.lock();
        job->code_ = code;
        job->errors_.Swap(thread_errors_);
        job->state_ = DatabaseJob::State::Answered;
        // A caller still waiting takes it all the same.
        job->kept_until_ = Unreached(code) ? Clock::time_point::min() : Clock::now() + keep_;
        current_.reset();
        changed_.notify_all();
        // Where this was the last hold, the job ends here, outside the lock.
        lock.unlock();
        job.reset();
        lock.lock();
    }
}

bool DatabaseWorker::Unreached(Result code) {
    return code == code::ServerLost || code == code::ServerConnectFailed || code == code::LoginRefused;
}

// Needs mutex_ held. Going back to Idle means an answer is given only once; after a success the
// caller's errors stay untouched.
Result DatabaseWorker::Deliver(DatabaseJob& job, ErrorStack& errors) {
    job.state_ = DatabaseJob::State::Idle;
    if (job.code_ != code::Ok) {
        errors.Swap(job.errors_);
    }
    return job.code_;
}

Result DatabaseWorker::Unanswered(const DatabaseJob& job, const std::string& why, ErrorStack& errors) const {
    errors.Raise(unanswered_, 0, job.What(), ErrorStack::Keep::Start);
    return errors.Add(unanswered_, 0, why, ErrorStack::Keep::Start);
}

Result DatabaseWorker::Call(const std::shared_ptr<DatabaseJob>& job, Deadline deadline, Wait wait,
                            ErrorStack& errors) {
    const Clock::time_point start = Clock::now();
    // The default longest is the largest duration, which would overflow when added to start, so
    // the sum is made only where it fits.
    Clock::time_point allowed =
        wait.longest < Clock::time_point::max() - start ? start + wait.longest : Clock::time_point::max();
    if (wait.budget != nullptr) {
        if (const std::optional<Clock::duration> allowance = wait.budget->Allowance(start)) {
            // With 50 ms of allowance, a deadline 200 ms away and Grace of 300 ms, the wait ends
            // after 50 ms, not 500. An allowance of zero still hands the job over, but does not
            // wait for it.
            allowed = std::min(allowed, start + *allowance);
        }
    }
    // The end of the wait for a job that is to be over by `by`.
    const auto until = [allowed](Deadline by) { return std::min(by.At() + Grace, allowed); };
    const auto spend = [&] {
        if (wait.budget != nullptr) {
            wait.budget->Spend(Clock::now() - start);
        }
    };
    DatabaseJob& own = *job;
    std::unique_lock lock(mutex_);
    if (own.state_ == DatabaseJob::State::Answered) {
        // An unreached answer has the earliest time point here, so it fails this test and the job
        // runs again.
        if (start <= own.kept_until_) {
            return Deliver(own, errors);
        }
        // Too old to stand for the table now: the job runs afresh.
        own.state_ = DatabaseJob::State::Idle;
    }
    // A job still Running from an earlier call skips this block: it is not handed over twice and
    // keeps the deadline it was given then.
    if (own.state_ == DatabaseJob::State::Idle) {
        if (current_ && wait.behind_others) {
            changed_.wait_until(lock, until(deadline), [this] { return !current_; });
        }
        if (current_) {
            // Read under the lock, since the thread may clear current_ as soon as it is free.
            const std::string other = current_->What();
            lock.unlock();
            spend();
            return Unanswered(own, "waiting for the answer to " + other, errors);
        }
        own.state_ = DatabaseJob::State::Running;
        own.started_ = false;
        own.deadline_ = deadline;
        current_ = job;
        changed_.notify_all();
    }
    // Its own job, handed over now or by an earlier call that stopped waiting.
    changed_.wait_until(lock, until(own.deadline_),
                        [&own] { return own.state_ == DatabaseJob::State::Answered; });
    // Settled before unlocking: an answer that comes just afterwards stays in the job for the next
    // call.
    const bool answered = own.state_ == DatabaseJob::State::Answered;
    const Result result = answered ? Deliver(own, errors) : unanswered_;
    lock.unlock();
    spend();
    if (answered) {
        return result;
    }
    return Unanswered(
        own, asked_again_ ? "no answer yet; the next round gets it" : "no answer within its time", errors);
}

} // namespace engine
