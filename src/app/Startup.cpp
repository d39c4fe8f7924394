#include "Startup.h"

#include "PlatformGuard.h"
#include "forms/TApplication.h"
#include "monitor/Unit1.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

namespace app {

int Run(const char* program_name, tables::TSession::EngineFactory make_engine,
        forms::ApplicationSettings settings) noexcept {
    try {
        // Made before the application so that it outlives it: the session ends as the
        // application's last exit procedure, once the window has closed its tables.
        tables::TSession session(std::move(make_engine));
        // Without a display nothing can be shown: the guard ends the run there, with the
        // cause on standard error and exit code 1, and the display is not asked twice.
        const std::unique_ptr<forms::TApplication> started = [&] {
            const PlatformGuard guard;
            return std::make_unique<forms::TApplication>(
                program_name && *program_name ? program_name : "VornChart", std::move(settings));
        }();
        forms::TApplication& application = *started;
        try {
            // Logout, shutdown, Ctrl-C and a closed terminal end the run as closing the
            // window does, with the tables, the database and the engine closed in order.
            application.TerminateOnSignals({SIGTERM, SIGINT, SIGHUP});
            application.SetTitle("Vorn2002");
            application.CreateForm(monitor::Form1);
            application.Run();
        } catch (...) {
            // A window that cannot be built ends start-up after its report; a failure
            // out of the loop itself is shown the same way. Teardown follows either way.
            forms::HandleCurrentException();
        }
    } catch (const std::exception& failure) {
        // Without an application there is no box to show it in.
        std::fprintf(stderr, "%s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "VornChart could not start\n");
    }
    return 0;
}

} // namespace app
