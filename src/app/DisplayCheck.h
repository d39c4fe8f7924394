#pragma once

#include <optional>
#include <string>

namespace app {

// Why the window could not be shown, as one line for standard error; empty when Qt
// can be given the display. Qt itself aborts the process when its platform cannot
// reach a display, so this is asked before the application is made. Only the X11
// platform is checked: other platforms (offscreen, wayland) are Qt's to judge.
std::optional<std::string> DisplayProblem();

} // namespace app
