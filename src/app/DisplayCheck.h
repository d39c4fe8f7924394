#pragma once

#include <string>

namespace app {

// Why Qt could not start the platform that shows the window, as one line for standard
// error; asked once Qt has refused. It names the display or the platforms that were
// tried, from the environment alone, so that finding it costs no connection of its own.
std::string DisplayProblem();

} // namespace app
