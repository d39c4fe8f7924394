#include "odbc/StatementWatch.h"

namespace engine {

StatementWatch::StatementWatch(const OdbcLibrary& odbc)
    : odbc_(odbc), thread_([this](const std::stop_token& stop) { Watch(stop); }) {}

StatementWatch::~StatementWatch() {
    thread_.request_stop();
}

void StatementWatch::Start(SQLHSTMT statement, std::chrono::milliseconds longest) {
    {
        const std::lock_guard lock(mutex_);
        statement_ = statement;
        deadline_ = Clock::now() + longest;
        armed_ = true;
        cancelled_ = false;
    }
    changed_.notify_all();
}

bool StatementWatch::Stop() {
    bool cancelled = false;
    {
        // Taken only once a cancel under way has returned, since it holds the lock.
        const std::lock_guard lock(mutex_);
        cancelled = cancelled_;
        statement_ = SQL_NULL_HSTMT;
        armed_ = false;
        cancelled_ = false;
    }
    changed_.notify_all();
    return cancelled;
}

void StatementWatch::Watch(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!armed_) {
            changed_.wait(lock, stop, [this] { return armed_; });
            continue;
        }
        const Clock::time_point deadline = deadline_;
        const SQLHSTMT statement = statement_;
        if (changed_.wait_until(lock, stop, deadline, [&] {
                return !armed_ || statement_ != statement || deadline_ != deadline;
            })) {
            continue;
        }
        if (stop.stop_requested()) {
            break;
        }
        // Under the lock, so that Stop, and with it the freeing of the statement, waits
        // for the driver to be done with the handle.
        odbc_.cancel(statement);
        cancelled_ = true;
        armed_ = false;
    }
}

} // namespace engine
