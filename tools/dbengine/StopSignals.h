#pragma once

#include <chrono>

namespace dbengine {

// Ctrl-C (SIGINT) and SIGTERM as a request to stop, taken synchronously: both are
// blocked from construction on and collected while waiting, so no handler ever runs and
// a round of counts is never cut off half-way. They stay blocked until the program ends,
// so that a second Ctrl-C cannot cut short the clean exit that the first one began.
// Made before any other thread starts, since threads inherit the mask of the thread
// that starts them: then no thread takes the signals, and only the wait collects them.
class StopSignals {
public:
    StopSignals();

    // Waits until `due`; true when a stop signal came first or was already pending.
    bool WaitUntil(std::chrono::steady_clock::time_point due) const;
};

} // namespace dbengine
