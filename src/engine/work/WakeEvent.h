#pragma once

#include "base/UniqueFd.h"

#include <atomic>

namespace engine {

// A descriptor that becomes readable, for good, once Signal is called: a wait on a
// server's socket polls it beside the socket, so that another thread can end the wait
// at once (an engine closing while a server is frozen, say). An eventfd.
class WakeEvent {
public:
    WakeEvent();

    // For poll(); -1 when the system gave no eventfd, and then only Signalled() tells.
    int Fd() const { return fd_.Get(); }
    void Signal();
    bool Signalled() const { return signalled_.load(); }

private:
    base::UniqueFd fd_;
    std::atomic<bool> signalled_{false};
};

} // namespace engine
