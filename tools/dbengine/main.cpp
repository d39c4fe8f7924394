#include "AliasCommands.h"
#include "CommandLine.h"
#include "CountCommand.h"
#include "PasswordReader.h"
#include "StopSignals.h"
#include "TerminalPassword.h"
#include "engine/Engine.h"

#include <chrono>
#include <iostream>
#include <new>
#include <unistd.h>

namespace {

int Run(int argc, char** argv) {
    dbengine::CommandLine line;
    std::string error;
    if (!line.Parse(argc, argv, &error)) {
        std::cerr << "dbengine: " << error << "\n\n" << dbengine::CommandLine::Usage();
        return 2;
    }
    if (line.Command() == "help") {
        std::cout << dbengine::CommandLine::Usage();
        return 0;
    }
    const std::vector<std::string>& args = line.Arguments();
    dbengine::AliasCommands aliases(std::cout, std::cerr);
    if (line.Command() == "list") {
        return aliases.List();
    }
    if (line.Command() == "show") {
        return aliases.Show(args[0]);
    }
    if (line.Command() == "set") {
        return aliases.Set(args[0], {args.begin() + 1, args.end()});
    }
    if (line.Command() == "remove") {
        return aliases.Remove(args[0]);
    }
    dbengine::PasswordReader passwords;
    if (line.PasswordsFromStdin() && !passwords.Read(STDIN_FILENO, &error)) {
        std::cerr << "dbengine: " << error << '\n';
        return 2;
    }
    // The tool has no window to keep answering: its counts wait for servers as long as
    // the alias's timeouts allow.
    engine::EngineOptions options;
    options.client_name = "dbengine";
    options.count_wait_per_second = std::chrono::milliseconds(0);
    const std::unique_ptr<engine::Engine> engine = engine::CreateEngineWith(options);
    dbengine::CountCommand count(*engine, std::cout, std::cerr);
    // Without --password-stdin, a login is asked for on the terminal, if there is one.
    dbengine::CountCommand::LoginPrompt ask;
    if (!line.PasswordsFromStdin() && dbengine::TerminalPassword::Available()) {
        ask = [](const std::string& user) {
            return dbengine::TerminalPassword::Ask("Password for " + user + ": ");
        };
    }
    const std::vector<std::string> tables(args.begin() + 1, args.end());
    const dbengine::PasswordReader* given = line.PasswordsFromStdin() ? &passwords : nullptr;
    if (const auto interval = line.WatchInterval()) {
        const dbengine::StopSignals stop;
        return count.Watch(
            args[0], tables, given, ask, *interval,
            [&stop](dbengine::CountCommand::Clock::time_point due) { return stop.WaitUntil(due); });
    }
    return count.Run(args[0], tables, given, ask);
}

} // namespace

// dbengine: the database engine's administration tool. It lists, shows, sets and
// removes aliases, and counts the records of tables as the monitor would. Running out
// of memory ends any command with a message and exit code 1, never with an abort.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "dbengine: out of memory\n";
        return 1;
    }
}
