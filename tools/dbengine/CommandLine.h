#pragma once

#include <string>
#include <vector>

namespace dbengine {

// The tool's command line: a command, its arguments and the one option.
class CommandLine {
public:
    // Returns false, with a message in `error`, when the line is not a valid command.
    bool Parse(int argc, char** argv, std::string* error);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    bool PasswordsFromStdin() const { return password_stdin_; }

    static const char* Usage();

private:
    std::string command_;
    std::vector<std::string> arguments_;
    bool password_stdin_ = false;
};

} // namespace dbengine
