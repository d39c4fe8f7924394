#pragma once

#include <string>
#include <string_view>

namespace app {

// Why Qt could not start the platform that shows the window, as one line for standard
// error; asked once Qt has refused. It names, for each platform Qt tried in its order,
// what is missing: the display the environment names (DISPLAY, WAYLAND_DISPLAY and the
// runtime folder Wayland's socket lies in) or the platform's plugin, with the Debian
// package that brings it. It looks at the environment and the plugin folders alone, so
// that finding it costs no connection of its own; what Qt and its libraries wrote while
// they tried, `qt_said`, gives the reason where only they know it.
std::string DisplayProblem(std::string_view qt_said = {});

} // namespace app
