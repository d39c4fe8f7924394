#pragma once

#include "ServeOptions.h"
#include "Snapshot.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace dbengine {

// "dbengine serve": counts each alias's tables on a worker of its own and serves the
// latest counts over HTTP until told to stop. A round that is not over by its deadline
// (when the next one falls due) has its tables marked down then. Logs to `err` one line
// when it starts listening and one whenever a table's state changes, never a secret.
class ServeCommand {
public:
    using Clock = std::chrono::steady_clock;
    // Waits until `due`; true when the exporter is to stop instead.
    using Wait = std::function<bool(Clock::time_point due)>;
    // Makes a fresh engine for one alias's worker.
    using EngineMaker = std::function<std::unique_ptr<engine::Engine>()>;

    // How long the end waits for a round under way before leaving without it.
    static constexpr std::chrono::seconds EndGrace{10};

    ServeCommand(std::ostream& err, EngineMaker make_engine)
        : err_(err), make_engine_(std::move(make_engine)) {}

    // The whole command: takes SIGINT and SIGTERM as the request to stop, and runs.
    static int Main(const ServeOptions& options);

    // Returns 0 once told to stop, 1 when the password file, the web configuration or
    // the listening address cannot be had.
    int Run(const ServeOptions& options, const Wait& wait);

private:
    void Log(const std::vector<Snapshot::Change>& changes);
    void Line(const std::string& text);

    std::ostream& err_;
    EngineMaker make_engine_;
    std::mutex log_mutex_;
};

} // namespace dbengine
