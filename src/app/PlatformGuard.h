#pragma once

#include <QtGlobal>

namespace app {

// Stands around the making of the application, while Qt tries the platforms that could
// show the window. When none starts (no display, a missing plugin), Qt aborts the process
// with a core dump; while a guard lives, that refusal ends the process instead with the
// cause on standard error (DisplayProblem()) and exit status 1. What Qt and the libraries
// it loads write meanwhile, through Qt's messages or straight to standard error, is taken:
// it goes into the cause where it names one, and is passed on, in order, when the guard
// ends with a platform started. Nothing is open yet to be torn down. One guard at a time.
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
