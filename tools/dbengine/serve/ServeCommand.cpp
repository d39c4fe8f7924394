#include "ServeCommand.h"

#include "AliasWorker.h"
#include "CredentialFolder.h"
#include "HttpServer.h"
#include "MetricsPage.h"
#include "PasswordFile.h"
#include "WebConfig.h"
#include "dbengine/StopSignals.h"
#include "engine/Engine.h"
#include "engine/FailureText.h"

#include <cstdlib>
#include <iostream>
#include <malloc.h>

namespace dbengine {

namespace {

// A failure's words on one line: the engine joins its lines with CR LF.
std::string OneLine(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line += "; ";
            ++i;
        } else {
            line += static_cast<unsigned char>(text[i]) < 0x20 ? ' ' : text[i];
        }
    }
    return line;
}

} // namespace

void ServeCommand::Line(const std::string& text) {
    // Made whole first and written at once, so that it cannot mix with what the engine
    // says on standard error from its own threads (engine::EngineOptions::notices).
    const std::string line = "dbengine: " + text + "\n";
    const std::lock_guard lock(log_mutex_);
    err_ << line << std::flush;
}

void ServeCommand::Log(const std::vector<Snapshot::Change>& changes) {
    for (const Snapshot::Change& change : changes) {
        Line(change.alias + ": " + change.table + ": " +
             (change.up ? engine::CountedText(change.method, change.fell_back, change.returned)
                        : OneLine(change.failure)));
    }
}

int ServeCommand::Main(const ServeOptions& options) {
    // serve's threads allocate little once it runs, mostly when a round's page is made,
    // which any thread that answers scrapes may do. With one arena for all of them, what
    // one thread freed serves the next instead of each growing an arena of its own.
    mallopt(M_ARENA_MAX, 1);
    // Blocked before any thread starts, so that every thread inherits the mask and the
    // stop signals reach only the wait below.
    const StopSignals stop;
    // Before any thread reads the environment.
    base::UniqueFd pgpass;
    if (std::string problem; !CredentialFolder::ShareWithLibpq(&pgpass, &problem)) {
        std::cerr << "dbengine: " << problem << std::endl;
        return 1;
    }
    // Each alias's worker waits for its server's answers as the alias's own timeouts
    // allow: a count its COUNT TIMEOUT, so that a frozen server's round still ends in time
    // and says which tables did not answer, and an answer that comes later is kept for the
    // next round. An open waits its whole CONNECT TIMEOUT, since the worker keeps what it
    // opened from round to round: cut at a short interval, a slow connection would never
    // be made. A round that overruns all the same shows at its deadline.
    const std::chrono::milliseconds interval = options.Interval();
    ServeCommand serve(std::cerr, [interval] {
        return engine::CreateEngineWith({
            .client_name = "dbengine",
            .count_wait_per_second = std::chrono::milliseconds(0),
            .round_interval = interval,
        });
    });
    return serve.Run(options, [&stop](Clock::time_point due) { return stop.WaitUntil(due); });
}

int ServeCommand::Run(const ServeOptions& options, const Wait& wait) {
    std::string error;
    PasswordReader passwords;
    if (options.PasswordFile() && !PasswordFile::Read(*options.PasswordFile(), &passwords, &error)) {
        Line(error);
        return 1;
    }
    WebConfig web;
    if (options.WebConfigFile() && !WebConfig::Load(*options.WebConfigFile(), &web, &error)) {
        Line(error);
        return 1;
    }
    Snapshot snapshot(options.Targets());
    MetricsPage page(snapshot, DBENGINE_VERSION);
    {
        HttpServer server([&page](ExpositionFormat::Kind kind) { return page.Text(kind); }, web);
        if (!server.Start(options.Host(), options.Port(), &error)) {
            Line(error);
            return 1;
        }
        std::vector<std::unique_ptr<AliasWorker>> workers;
        for (std::size_t i = 0; i < options.Targets().size(); ++i) {
            workers.push_back(std::make_unique<AliasWorker>(make_engine_(), i, options.Targets()[i],
                                                            &passwords, snapshot,
                                                            [this](const auto& changes) { Log(changes); }));
        }
        const std::string& host = options.Host();
        const std::string shown = host.empty()                          ? "*"
                                  : host.find(':') != std::string::npos ? "[" + host + "]"
                                                                        : host;
        Line("serving " + std::to_string(workers.size()) + " alias(es) every " +
             std::to_string(options.Interval().count()) + " s on " + (server.Tls() ? "https://" : "http://") +
             shown + ":" + std::to_string(server.Port()) + "/metrics");
        for (const auto& worker : workers) {
            worker->Start(options.Interval());
        }
        // Any round that starts from now on falls due at its start and has a whole
        // interval before its deadline, so waking at the earliest deadline under way, or
        // an interval from now, misses none.
        for (;;) {
            const Clock::time_point due = snapshot.NextDeadline().value_or(Clock::now() + options.Interval());
            if (wait(due)) {
                break;
            }
            Log(snapshot.Expire(Clock::now()));
        }
        for (const auto& worker : workers) {
            worker->RequestStop();
        }
        const Clock::time_point until = Clock::now() + EndGrace;
        for (std::size_t i = 0; i < workers.size(); ++i) {
            if (!workers[i]->WaitUntilEnded(until)) {
                // A server or share that does not answer holds the round; the process
                // ends without it rather than hang, and its connections end with it.
                Line(options.Targets()[i].alias + ": a round is still under way; stopping without it");
                err_.flush();
                std::_Exit(0);
            }
        }
    }
    return 0;
}

} // namespace dbengine
