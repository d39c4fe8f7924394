#include "Notices.h"

#include <algorithm>
#include <unistd.h>

namespace engine {

Notices::Notices(Sink sink, std::string name) : sink_(std::move(sink)), name_(std::move(name)) {}

void Notices::Say(std::string_view text) noexcept {
    const std::lock_guard lock(mutex_);
    if (said_.size() >= MaxTexts || std::find(said_.begin(), said_.end(), text) != said_.end()) {
        return;
    }
    // A notice fails nothing, so one that cannot be made or written is lost, not raised.
    try {
        said_.emplace_back(text);
        if (sink_) {
            sink_(text);
            return;
        }
        const std::string line =
            (name_.empty() ? std::string("engine") : name_) + ": " + std::string(text) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    } catch (...) {
    }
}

} // namespace engine
