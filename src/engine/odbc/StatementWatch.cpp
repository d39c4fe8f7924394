#include "odbc/StatementWatch.h"

namespace engine {

StatementWatch::StatementWatch(const OdbcLibrary& odbc)
    : odbc_(odbc), thread_([this](const std::stop_token& stop) { Watch(stop); }) {}

StatementWatch::~StatementWatch() {
    thread_.request_stop();
}

void StatementWatch::Start(SQLHSTMT statement, std::chrono::milliseconds longest) {
    bool sooner = false;
    {
        const std::lock_guard lock(mutex_);
        statement_ = statement;
        deadline_ = Clock::now() + longest;
        armed_ = true;
        cancelled_ = false;
        sooner = deadline_ < sleeping_until_;
    }
    if (sooner) {
        changed_.notify_all();
    }
}

bool StatementWatch::Stop() {
    // Taken only once a cancel under way has returned, since it holds the lock. The
    // watch's thread is left to sleep until its time and finds nothing to cancel then.
    const std::lock_guard lock(mutex_);
    const bool cancelled = cancelled_;
    statement_ = SQL_NULL_HSTMT;
    armed_ = false;
    cancelled_ = false;
    return cancelled;
}

void StatementWatch::Watch(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!armed_) {
            sleeping_until_ = Clock::time_point::max();
            changed_.wait(lock, stop, [this] { return armed_; });
            continue;
        }
        if (Clock::now() < deadline_) {
            const Clock::time_point until = deadline_;
            sleeping_until_ = until;
            changed_.wait_until(lock, stop, until, [&] { return armed_ && deadline_ < until; });
            continue;
        }
        // Under the lock, so that Stop, and with it the freeing of the statement, waits
        // for the driver to be done with the handle.
        odbc_.cancel(statement_);
        cancelled_ = true;
        armed_ = false;
    }
}

} // namespace engine
