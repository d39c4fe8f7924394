#include "ToolCommands.h"

#include "AliasCommands.h"
#include "CountCommand.h"
#include "CountOptions.h"
#include "Invocation.h"
#include "PasswordReader.h"
#include "StopSignals.h"
#include "TerminalPassword.h"
#include "dbengine/serve/ServeCommand.h"
#include "dbengine/serve/ServeOptions.h"
#include "engine/Engine.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace dbengine {

namespace {

AliasCommands Aliases(const Invocation& invocation) {
    return AliasCommands(invocation.Out(), invocation.Err());
}

int RunList(const Invocation& invocation) {
    return Aliases(invocation).List();
}

int RunShow(const Invocation& invocation) {
    return Aliases(invocation).Show(invocation.Operands()[0]);
}

int RunSet(const Invocation& invocation) {
    const std::vector<std::string>& operands = invocation.Operands();
    return Aliases(invocation).Set(operands[0], {operands.begin() + 1, operands.end()});
}

int RunUnset(const Invocation& invocation) {
    const std::vector<std::string>& operands = invocation.Operands();
    return Aliases(invocation).Unset(operands[0], {operands.begin() + 1, operands.end()});
}

int RunRemove(const Invocation& invocation) {
    return Aliases(invocation).Remove(invocation.Operands()[0]);
}

int RunConfig(const Invocation& invocation) {
    return Aliases(invocation).Config();
}

int RunCount(const Invocation& invocation) {
    CountOptions options;
    std::string problem;
    if (!options.Read(invocation, &problem)) {
        return invocation.UsageError(problem);
    }
    PasswordReader passwords;
    if (options.PasswordsFromStdin() && !passwords.Read(STDIN_FILENO, &problem)) {
        invocation.Err() << "dbengine: " << problem << '\n';
        return 2;
    }
    // The tool has no window to keep answering: a count waits for its server as long as
    // the alias's timeouts allow, and a watch's round, opens among its waits, ends within
    // its interval, so that a server that does not answer still shows as -1 every round.
    const std::optional<std::chrono::seconds> interval = options.WatchInterval();
    const std::unique_ptr<engine::Engine> engine = engine::CreateEngineWith({
        .client_name = "dbengine",
        .count_wait_per_second = std::chrono::milliseconds(0),
        .round_interval = interval.value_or(std::chrono::seconds(0)),
        .bound_rounds = interval.has_value(),
    });
    CountCommand count(*engine, invocation.Out(), invocation.Err());
    // Without --password-stdin, a login is asked for on the terminal, if there is one.
    CountCommand::LoginPrompt ask;
    if (!options.PasswordsFromStdin() && TerminalPassword::Available()) {
        ask = [](const std::string& user) { return TerminalPassword::Ask("Password for " + user + ": "); };
    }
    const std::vector<std::string>& operands = invocation.Operands();
    const std::vector<std::string> tables(operands.begin() + 1, operands.end());
    const PasswordReader* given = options.PasswordsFromStdin() ? &passwords : nullptr;
    if (interval) {
        const StopSignals stop;
        return count.Watch(operands[0], tables, given, ask, *interval,
                           [&stop](CountCommand::Clock::time_point due) { return stop.WaitUntil(due); });
    }
    return count.Run(operands[0], tables, given, ask);
}

int RunServe(const Invocation& invocation) {
    ServeOptions options;
    if (std::string problem; !options.Read(invocation, &problem)) {
        return invocation.UsageError(problem);
    }
    return ServeCommand::Main(options);
}

constexpr std::size_t Many = CommandLine::Many;

constexpr Command Commands[] = {
    {"list", "", 0, 0, {}, "prints the name of every alias in the alias file in use.\n", &RunList},
    {"show", "ALIAS", 1, 1, {}, "prints an alias and its parameters as the file holds them.\n", &RunShow},
    {"set",
     "ALIAS KEY=VALUE...",
     2,
     Many,
     {},
     "sets parameters of an alias, making the alias when it is new. A key must be one that\n"
     "an alias of its TYPE takes, and every key needs a value. A new TYPE is refused while\n"
     "the alias holds keys that the type does not take. A refused set writes nothing.\n",
     &RunSet},
    {"unset", "ALIAS KEY...", 2, Many, {}, "removes parameters of an alias.\n", &RunUnset},
    {"remove", "ALIAS", 1, 1, {}, "removes an alias and all its parameters.\n", &RunRemove},
    {"config", "", 0, 0, {}, "says which alias file is in use and why, and where changes go.\n", &RunConfig},
    {"count", "ALIAS|FOLDER TABLE...", 2, Many, CountOptions::List,
     "prints TABLE<TAB>COUNT for each table, as the monitor counts it, -1 when there is no\n"
     "count. A name that holds '/', ':' or '\\', or is '.' or '..', is a folder of tables\n"
     "rather than an alias.\n",
     &RunCount},
    {"serve", "[ALIAS:TABLE[,TABLE...]]...", 0, Many, ServeOptions::List,
     "counts the tables of each ALIAS on its own schedule and serves the latest counts to\n"
     "Prometheus at /metrics, until SIGTERM or Ctrl-C ends it with status 0. Without an\n"
     "alias it serves Vorn2002:TakipData.DB,TakipData2.DB,TakipData4.DB.\n",
     &RunServe},
};

} // namespace

std::span<const Command> ToolCommands::All() {
    return Commands;
}

} // namespace dbengine
