#pragma once

namespace app {

// Starts the monitor, runs it until its window is closed and tears it down. Every
// failure is shown in an error box; the result, the exit code, is always 0.
int Run(const char* program_name) noexcept;

} // namespace app
