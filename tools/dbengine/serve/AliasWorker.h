#pragma once

#include "ServeOptions.h"
#include "Snapshot.h"
#include "dbengine/PasswordReader.h"
#include "engine/Engine.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dbengine {

// Counts one alias's tables, round after round on its own thread, with an engine of its
// own (an engine is used by one thread only), and hands each round's outcomes to the
// snapshot. A round opens what is not yet open: the engine, the database, each table's
// cursor; what fails is tried again in the next round, and a cursor whose count fails is
// closed so that the next round opens the table afresh, unless the count is still under
// way (its answer goes to the cursor's next count). Tables that stay readable keep their
// cursor, so a round costs the database one count per table.
class AliasWorker {
public:
    using Clock = std::chrono::steady_clock;
    // Told the tables whose state a round changed.
    using ChangeLog = std::function<void(const std::vector<Snapshot::Change>&)>;

    AliasWorker(std::unique_ptr<engine::Engine> engine, std::size_t index, ServeOptions::Target target,
                const PasswordReader* passwords, Snapshot& snapshot, ChangeLog log);
    ~AliasWorker();
    AliasWorker(const AliasWorker&) = delete;
    AliasWorker& operator=(const AliasWorker&) = delete;

    // Starts the rounds: the first at once, then every `interval`.
    void Start(Clock::duration interval);
    // Asks the thread to end after the round under way, if any.
    void RequestStop();
    // Waits until the thread ended, at most until `deadline`; false when it is still in a
    // round then (a server or share that does not answer).
    bool WaitUntilEnded(Clock::time_point deadline);

    // One round, on the caller's thread: what the thread runs, here for tests.
    std::vector<engine::CountOutcome> Round();

private:
    void Run(Clock::duration interval);
    // Starts the engine and opens the database when they are not yet; false, with the
    // failure in `failure`, when that fails.
    bool Open(engine::CountOutcome* failure);
    void Close();

    std::unique_ptr<engine::Engine> engine_;
    std::size_t index_;
    ServeOptions::Target target_;
    const PasswordReader* passwords_;
    Snapshot& snapshot_;
    ChangeLog log_;

    bool started_ = false;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    std::vector<engine::CursorHandle> cursors_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace dbengine
