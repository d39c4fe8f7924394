#include "Startup.h"

#include "forms/TApplication.h"
#include "monitor/Unit1.h"

#include <cstdio>
#include <utility>

namespace app {

int Run(const char* program_name, tables::TSession::EngineFactory make_engine,
        forms::ApplicationSettings settings) noexcept {
    try {
        // Made before the application so that it outlives it: the session ends as the
        // application's last exit procedure, once the window has closed its tables.
        tables::TSession session(std::move(make_engine));
        forms::TApplication application(program_name && *program_name ? program_name : "VornChart",
                                        std::move(settings));
        try {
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
