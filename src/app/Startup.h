#pragma once

#include "forms/TApplication.h"
#include "tables/TSession.h"

namespace app {

// Starts the monitor, runs it until its window is closed and tears it down. The
// tables reach their database through the engine that `make_engine` makes when the
// first one opens; the application reaches the system as `settings` say. Every
// failure is shown in an error box and the result, the exit code, is 0; only when
// there is no display to show anything on is the cause written to standard error
// and the result 1.
int Run(const char* program_name, tables::TSession::EngineFactory make_engine,
        forms::ApplicationSettings settings = {}) noexcept;

} // namespace app
