#pragma once

#include "tables/TSession.h"

namespace app {

// Starts the monitor, runs it until its window is closed and tears it down. The
// tables reach their database through the engine that `make_engine` makes when the
// first one opens. Every failure is shown in an error box; the result, the exit
// code, is always 0.
int Run(const char* program_name, tables::TSession::EngineFactory make_engine) noexcept;

} // namespace app
