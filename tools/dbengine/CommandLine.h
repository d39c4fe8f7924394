#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dbengine {

// The tool's command line: a command, its arguments and the options of count.
class CommandLine {
public:
    // Returns false, with a message in `error`, when the line is not a valid command.
    bool Parse(int argc, char** argv, std::string* error);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    bool PasswordsFromStdin() const { return password_stdin_; }
    // The interval of count --watch; none without the option.
    std::optional<std::chrono::seconds> WatchInterval() const { return watch_; }

    // The longest interval --watch takes: a day.
    static constexpr std::chrono::seconds MaxWatchInterval{86400};

    static const char* Usage();

private:
    std::string command_;
    std::vector<std::string> arguments_;
    bool password_stdin_ = false;
    std::optional<std::chrono::seconds> watch_;
};

} // namespace dbengine
