#pragma once

#include "odbc/OdbcLibrary.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace engine {

// Cancels a statement whose call runs past its time, from a thread of its own: ODBC lets
// SQLCancel stop a function that another thread is running on the same statement. The
// driver then ends the call with SQLSTATE HY008, and the server stops the work (MariaDB's
// driver sends KILL QUERY on a connection of its own; SQLite's interrupts the file's
// statement), so a count held up by a lock or a slow scan does not go on after the
// program has given up on it. A driver whose time-out attribute works stops it as well;
// the watch covers those that ignore it or count it in whole seconds.
//
// A count's statements share their job's deadline, and nearly all end long before it, so
// the watch is woken only when a statement's deadline comes before the time it sleeps
// until: at the first statement after it went idle, not at every start and end. It then
// wakes at that time, by itself, and looks at what is watched then.
class StatementWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit StatementWatch(const OdbcLibrary& odbc);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // Watches `statement` from now: past `longest` it is cancelled once.
    void Start(SQLHSTMT statement, std::chrono::milliseconds longest);
    // Ends the watch, after a cancel that is under way, so that the statement may be freed
    // once it returns. Whether the statement was cancelled.
    bool Stop();

private:
    void Watch(const std::stop_token& stop);

    const OdbcLibrary& odbc_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    Clock::time_point deadline_;
    // Until when the watch's thread sleeps, when nothing wakes it earlier.
    Clock::time_point sleeping_until_ = Clock::time_point::max();
    bool armed_ = false;
    bool cancelled_ = false;
    // Last, so that the thread ends before what it reads goes.
    std::jthread thread_;
};

} // namespace engine
