#include "Startup.h"

#include "DisplayCheck.h"
#include "forms/TApplication.h"
#include "monitor/Unit1.h"

#include <csignal>
#include <cstdio>
#include <utility>

namespace app {

int Run(const char* program_name, tables::TSession::EngineFactory make_engine,
        forms::ApplicationSettings settings) noexcept {
    try {
        // Nothing can be shown, so the run fails, and says so in its exit code.
        if (const std::optional<std::string> problem = DisplayProblem()) {
            std::fprintf(stderr, "%s\n", problem->c_str());
            return 1;
        }
        // Made before the application so that it outlives it: the session ends as the
        // application's last exit procedure, once the window has closed its tables.
        tables::TSession session(std::move(make_engine));
        forms::TApplication application(program_name && *program_name ? program_name : "VornChart",
                                        std::move(settings));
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
