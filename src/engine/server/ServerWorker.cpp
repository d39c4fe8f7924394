#include "server/ServerWorker.h"

#include "work/WaitBudget.h"

#include <new>

namespace engine {

ServerWorker::ServerWorker(std::function<void()> interrupt) : interrupt_(std::move(interrupt)) {
    thread_ = std::thread(&ServerWorker::Run, this);
}

ServerWorker::~ServerWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.Signal();
    if (interrupt_) {
        interrupt_();
    }
    changed_.notify_all();
    thread_.join();
}

void ServerWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (job_ && !job_->started); });
        if (stopping_) {
            return;
        }
        Job* job = &*job_;
        job->started = true;
        const Work work = std::move(job->work);
        lock.unlock();
        thread_errors_.Clear();
        std::any value;
        Result code = code::Ok;
        try {
            code = work(value);
        } catch (const std::bad_alloc&) {
            code = thread_errors_.Raise(code::OutOfMemory, 0, {});
        } catch (...) {
            code = thread_errors_.Raise(code::EngineLoadFailed, 0, "a server call failed unexpectedly");
        }
        lock.lock();
        job->finished = true;
        job->answer.code = code;
        job->answer.errors.Replace(thread_errors_);
        job->answer.value = std::move(value);
        job->answer.done = Clock::now();
        if (!job->waited_for) {
            kept_[job->key] = std::move(job->answer);
            job_.reset();
        }
        changed_.notify_all();
    }
}

Result ServerWorker::Deliver(Answer& answer, ErrorStack& errors, std::any* value) {
    if (answer.code != code::Ok) {
        errors.Replace(answer.errors);
    }
    if (value != nullptr) {
        *value = std::move(answer.value);
    }
    return answer.code;
}

void ServerWorker::DropStale(Clock::time_point now) {
    for (auto kept = kept_.begin(); kept != kept_.end();) {
        kept = now - kept->second.done > KeptFor ? kept_.erase(kept) : std::next(kept);
    }
}

Result ServerWorker::Call(const std::string& key, Work work, WaitBudget* budget, ErrorStack& errors,
                          std::any* value) {
    const Clock::time_point start = Clock::now();
    std::unique_lock lock(mutex_);
    DropStale(start);
    if (const auto kept = kept_.find(key); kept != kept_.end()) {
        Answer answer = std::move(kept->second);
        kept_.erase(kept);
        lock.unlock();
        return Deliver(answer, errors, value);
    }
    if (job_ && job_->key != key && budget == nullptr) {
        // A caller that may wait waits for the work in progress to end first.
        changed_.wait(lock, [this] { return !job_; });
        DropStale(Clock::now());
    }
    if (job_ && job_->key != key) {
        errors.Raise(code::ServerBusy, 0, key, ErrorStack::Keep::Start);
        return errors.Add(code::ServerBusy, 0, "the server has not yet answered " + job_->key,
                          ErrorStack::Keep::Start);
    }
    if (!job_) {
        job_.emplace(key, std::move(work));
        changed_.notify_all();
    }
    Job* const job = &*job_;
    job->waited_for = true;
    const std::optional<Clock::duration> allowance =
        budget != nullptr ? budget->Allowance(start) : std::optional<Clock::duration>();
    const auto answered = [job] { return job->finished; };
    if (allowance) {
        changed_.wait_until(lock, start + *allowance, answered);
        budget->Spend(Clock::now() - start);
    } else {
        changed_.wait(lock, answered);
    }
    if (job->finished) {
        Answer answer = std::move(job->answer);
        job_.reset();
        changed_.notify_all();
        lock.unlock();
        return Deliver(answer, errors, value);
    }
    job->waited_for = false;
    errors.Raise(code::ServerBusy, 0, key, ErrorStack::Keep::Start);
    return errors.Add(code::ServerBusy, 0, "no answer yet from the server; the next count gets it",
                      ErrorStack::Keep::Start);
}

} // namespace engine
