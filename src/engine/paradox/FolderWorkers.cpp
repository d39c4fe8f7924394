#include "FolderWorkers.h"

#include <algorithm>

namespace engine {

FolderWorkers::~FolderWorkers() {
    while (!workers_.empty()) {
        DatabaseWorker::Retire(std::move(workers_.back()->worker));
        workers_.pop_back();
    }
}

DatabaseWorker& FolderWorkers::Take(const std::string& folder) {
    const auto kept = std::find_if(workers_.begin(), workers_.end(),
                                   [&](const std::unique_ptr<Folder>& held) { return held->path == folder; });
    if (kept != workers_.end()) {
        ++(*kept)->users;
        return *(*kept)->worker;
    }
    EndIdle();
    auto made = std::make_unique<Folder>();
    made->path = folder;
    made->worker =
        std::make_unique<DatabaseWorker>(asked_again_, DatabaseWorker::MinimumKeep, code::ShareBusy);
    made->users = 1;
    workers_.push_back(std::move(made));
    return *workers_.back()->worker;
}

void FolderWorkers::Give(DatabaseWorker& worker) noexcept {
    for (const std::unique_ptr<Folder>& held : workers_) {
        if (held->worker.get() == &worker) {
            --held->users;
        }
    }
    EndIdle();
}

void FolderWorkers::EndIdle() noexcept {
    for (auto held = workers_.begin(); held != workers_.end();) {
        if ((*held)->users == 0 && (*held)->worker->Idle(DatabaseWorker::Clock::duration::zero())) {
            DatabaseWorker::Retire(std::move((*held)->worker));
            held = workers_.erase(held);
        } else {
            ++held;
        }
    }
}

} // namespace engine
