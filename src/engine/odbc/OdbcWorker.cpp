#include "odbc/OdbcWorker.h"

#include "ErrorStack.h"
#include "odbc/OdbcConnection.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct OdbcWorker::Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::unique_ptr<OdbcConnection> connection;
    Job job;
    bool pending = false;
    bool running = false;
    bool stopping = false;
    std::uint64_t question = 0; // of the job pending, running or last answered
    std::uint64_t serial = 0;   // counts the jobs handed over
    // The last job's answer, until a caller takes it.
    std::uint64_t answered = 0; // the serial it answers; 0 for none
    bool taken = true;
    Result code = code::Ok;
    std::vector<ErrorEntry> entries;
    std::int64_t value = 0;
};

std::uint64_t OdbcWorker::NewQuestion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

OdbcWorker::OdbcWorker(std::unique_ptr<OdbcConnection> connection) : shared_(std::make_shared<Shared>()) {
    shared_->connection = std::move(connection);
    thread_ = std::thread(&OdbcWorker::Serve, shared_);
}

OdbcWorker::~OdbcWorker() {
    bool idle = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->pending = false;
        idle = !shared_->running;
    }
    shared_->work.notify_all();
    if (idle) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void OdbcWorker::Serve(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (true) {
        shared->work.wait(lock, [&] { return shared->pending || shared->stopping; });
        if (shared->stopping) {
            break;
        }
        Job job = std::move(shared->job);
        const std::uint64_t serial = shared->serial;
        shared->pending = false;
        shared->running = true;
        lock.unlock();
        ErrorStack errors;
        std::int64_t value = 0;
        Result code = code::OutOfMemory;
        try {
            code = job(*shared->connection, errors, &value);
        } catch (...) {
            // Only the want of memory throws here; the code says so.
        }
        job = nullptr;
        lock.lock();
        shared->running = false;
        shared->answered = serial;
        shared->taken = false;
        shared->code = code;
        shared->value = value;
        shared->entries.clear();
        for (int i = 1; const ErrorEntry* entry = errors.Entry(i); ++i) {
            shared->entries.push_back(*entry);
        }
        shared->done.notify_all();
    }
    // The connection ends on this thread too: disconnecting may wait on the server.
    std::unique_ptr<OdbcConnection> connection = std::move(shared->connection);
    lock.unlock();
    connection.reset();
}

Result OdbcWorker::Run(std::uint64_t question, Job job, std::chrono::milliseconds wait, ErrorStack& errors,
                       std::int64_t* value) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    const bool same = question != 0 && shared.question == question;
    std::uint64_t awaited = 0;
    if (shared.pending || shared.running) {
        if (!same) {
            return errors.Raise(code::ServerTimeout, 0, "still waiting for the answer to an earlier request");
        }
        awaited = shared.serial;
    } else if (same && !shared.taken && shared.answered == shared.serial) {
        awaited = shared.serial;
    } else {
        shared.job = std::move(job);
        shared.question = question;
        shared.pending = true;
        awaited = ++shared.serial;
        shared.work.notify_one();
    }
    if (!shared.done.wait_until(lock, deadline, [&] { return shared.answered == awaited; })) {
        return errors.Raise(code::ServerTimeout, 0,
                            "no answer within " + std::to_string(wait.count()) + " ms");
    }
    shared.taken = true;
    *value = shared.value;
    if (shared.code != code::Ok) {
        errors.Clear();
        for (const ErrorEntry& entry : shared.entries) {
            errors.Add(entry.code, entry.native_code, entry.context);
        }
        if (shared.entries.empty()) {
            errors.Raise(shared.code, 0, {});
        }
    }
    return shared.code;
}

} // namespace engine
