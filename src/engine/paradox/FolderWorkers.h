#pragma once

#include "work/DatabaseWorker.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The workers (DatabaseWorker) of one Paradox driver, one for each folder that its
// databases have open: every open, look-up and read of a folder's tables that may wait
// for a share runs on it, one at a time. A worker outlives the last database of its folder
// while something of theirs is still under way on it (a share that stopped answering
// holds it), so that the folder opened again, as every round of a watch opens it, waits
// behind what the share holds instead of starting one more thread for the share to hold
// too. A worker that no database uses and that has nothing left to do is ended.
class FolderWorkers {
public:
    // `asked_again` is how soon the program asks for the same counts again (CallerWaits).
    explicit FolderWorkers(std::chrono::milliseconds asked_again) : asked_again_(asked_again) {}
    // Ends every worker without waiting for a share (DatabaseWorker::Retire).
    ~FolderWorkers();

    FolderWorkers(const FolderWorkers&) = delete;
    FolderWorkers& operator=(const FolderWorkers&) = delete;

    // The worker of `folder` (its path as the alias gives it), for one more database;
    // throws std::system_error when no thread can be started, std::bad_alloc.
    DatabaseWorker& Take(const std::string& folder);
    // A database of the worker's folder is closed.
    void Give(DatabaseWorker& worker) noexcept;

    // How many workers are kept, for the tests.
    std::size_t Size() const { return workers_.size(); }

private:
    struct Folder {
        std::string path;
        std::unique_ptr<DatabaseWorker> worker;
        int users = 0;
    };

    // Ends the workers that no database uses and that have nothing left to do.
    void EndIdle() noexcept;

    const std::chrono::milliseconds asked_again_;
    std::vector<std::unique_ptr<Folder>> workers_;
};

} // namespace engine
