#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace dbengine {

namespace {

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopSignals::StopSignals() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point due) const {
    const sigset_t set = StopSet();
    for (;;) {
        const auto left = due - std::chrono::steady_clock::now();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
        const timespec timeout{left.count() > 0 ? static_cast<std::time_t>(seconds.count()) : 0,
                               left.count() > 0 ? static_cast<long>(nanoseconds.count()) : 0};
        if (sigtimedwait(&set, nullptr, &timeout) >= 0) {
            return true;
        }
        // A signal of another kind can end the wait early; only the deadline ends it.
        if (errno != EINTR || std::chrono::steady_clock::now() >= due) {
            return false;
        }
    }
}

} // namespace dbengine
