#pragma once

#include <QtGlobal>

namespace app {

// Stands around the making of the application. When Qt cannot start the platform that
// shows the window (no display, a missing plugin), it aborts the process with a core
// dump; while a guard lives, that refusal ends the process instead with the cause on
// standard error (DisplayProblem()) and exit status 1, and Qt's own notes about it are
// left out. Nothing is open yet to be torn down. Every other message Qt gives meanwhile
// is held and passed on, in order, when the guard ends. One guard at a time.
class PlatformGuard {
public:
    PlatformGuard();
    ~PlatformGuard();

    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace app
