#include "ShareSettings.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

namespace testshare {

namespace {

constexpr std::string_view OperationNames[] = {
    "getattr", "readlink", "mkdir", "unlink",  "rmdir",   "symlink",    "rename",
    "chmod",   "truncate", "open",  "create",  "read",    "write",      "statfs",
    "flush",   "release",  "fsync", "opendir", "readdir", "releasedir", "utimens",
};
static_assert(std::size(OperationNames) == static_cast<std::size_t>(Operation::Size));

bool WholeMilliseconds(const std::string& word, long* value) {
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::stol(word);
    return true;
}

} // namespace

int ShareSettings::Enter(Operation operation, Interrupted interrupted) {
    ++counts_[static_cast<std::size_t>(operation)];
    if (const Milliseconds delay = delay_; delay.count() > 0 && !Pause(delay, interrupted)) {
        return -EINTR;
    }
    {
        std::unique_lock lock(mutex_);
        if (blocked_ && !stopped_) {
            ++waiting_;
            bool cut_short = false;
            while (blocked_ && !stopped_) {
                changed_.wait_for(lock, Slice);
                if (interrupted != nullptr && interrupted()) {
                    cut_short = true;
                    break;
                }
            }
            --waiting_;
            if (cut_short) {
                return -EINTR;
            }
        }
    }
    if (const Milliseconds after = failure_; after.count() >= 0) {
        return Pause(after, interrupted) ? -EIO : -EINTR;
    }
    return 0;
}

double ShareSettings::AttributeTimeout() const {
    switch (cache_.load()) {
    case CacheMode::Kept:
        return 1.0;
    case CacheMode::Uncached:
        return 3600.0;
    case CacheMode::None:
        break;
    }
    return 0.0;
}

void ShareSettings::Block() {
    const std::lock_guard lock(mutex_);
    blocked_ = true;
}

void ShareSettings::Release() {
    {
        const std::lock_guard lock(mutex_);
        blocked_ = false;
    }
    changed_.notify_all();
}

void ShareSettings::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool ShareSettings::Pause(Milliseconds time, Interrupted interrupted) {
    const auto until = std::chrono::steady_clock::now() + time;
    std::unique_lock lock(mutex_);
    while (!stopped_ && std::chrono::steady_clock::now() < until) {
        changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + Slice));
        if (interrupted != nullptr && interrupted()) {
            return false;
        }
    }
    return true;
}

std::string ShareSettings::Counts() const {
    std::string line;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const std::uint64_t count = counts_[i];
        total += count;
        line += std::string(OperationNames[i]) + "=" + std::to_string(count) + " ";
    }
    return line + "total=" + std::to_string(total);
}

void ShareSettings::ResetCounts() {
    for (auto& count : counts_) {
        count = 0;
    }
}

std::string ShareSettings::Obey(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> word;
    for (std::string w; words >> w;) {
        word.push_back(w);
    }
    const std::string verb = word.empty() ? std::string() : word[0];
    const std::string argument = word.size() > 1 ? word[1] : std::string();
    long value = 0;
    if (verb == "ping" && word.size() == 1) {
        return "ok";
    }
    if (verb == "cache" && word.size() == 2) {
        if (argument == "kept" || argument == "uncached" || argument == "none") {
            SetCache(argument == "kept"       ? CacheMode::Kept
                     : argument == "uncached" ? CacheMode::Uncached
                                              : CacheMode::None);
            return "ok";
        }
    } else if (verb == "locks" && (word.size() == 2 || word.size() == 3)) {
        const bool waits = word.size() == 3 && argument == "mandatory" && WholeMilliseconds(word[2], &value);
        if (argument == "advisory" && word.size() == 2) {
            SetLocks(LockMode::Advisory);
            return "ok";
        }
        if (argument == "mandatory" && (word.size() == 2 || waits)) {
            SetLocks(LockMode::Mandatory);
            SetLockWait(std::chrono::milliseconds(waits ? value : 0));
            return "ok";
        }
    } else if (verb == "delay" && word.size() == 2 && WholeMilliseconds(argument, &value)) {
        SetDelay(std::chrono::milliseconds(value));
        return "ok";
    } else if (verb == "block" && word.size() == 1) {
        Block();
        return "ok";
    } else if (verb == "release" && word.size() == 1) {
        Release();
        return "ok";
    } else if (verb == "waiting" && word.size() == 1) {
        return "ok " + std::to_string(Waiting());
    } else if (verb == "fail" && word.size() == 2 && argument == "off") {
        SetFailure(std::chrono::milliseconds(-1));
        return "ok";
    } else if (verb == "fail" && word.size() == 2 && WholeMilliseconds(argument, &value)) {
        SetFailure(std::chrono::milliseconds(value));
        return "ok";
    } else if (verb == "count" && word.size() == 1) {
        return "ok " + Counts();
    } else if (verb == "reset" && word.size() == 1) {
        ResetCounts();
        return "ok";
    }
    return "error: not a command: " + command.substr(0, 80);
}

std::string_view ShareSettings::Name(Operation operation) {
    return OperationNames[static_cast<std::size_t>(operation)];
}

} // namespace testshare
