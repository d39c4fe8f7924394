#pragma once

#include "forms/TApplication.h"

namespace app {

// Starts the monitor, runs it until its window is closed and tears it down. Every
// failure is shown in an error box; the result, the exit code, is always 0. The
// application reaches the system as `settings` say.
int Run(const char* program_name, forms::ApplicationSettings settings = {}) noexcept;

} // namespace app
