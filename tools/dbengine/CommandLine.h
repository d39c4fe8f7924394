#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace dbengine {

class Invocation;

// An option of one command.
struct Option {
    std::string_view name;  // as typed, "--watch"
    std::string_view value; // what it takes, "SECONDS"; empty for a flag
    std::string_view help;  // what it does, for the help
};

// One command of the tool: its name, its operands and options, and what runs it. Each
// command has its own options; an option of one command is no option of another.
struct Command {
    std::string_view name;
    std::string_view operands; // as the usage shows them, "ALIAS KEY=VALUE..."
    std::size_t min_operands = 0;
    std::size_t max_operands = 0;
    std::span<const Option> options;
    std::string_view help; // what it does, for the help: lines that end in "\n"
    // Runs the command once its line is known to be well formed; returns the exit code.
    int (*run)(const Invocation& invocation) = nullptr;
};

// The tool's command line over a table of commands: `dbengine COMMAND [OPTION|OPERAND]...`,
// where options may stand anywhere after the command until "--". It adds the commands
// every tool has: "help [COMMAND]", "--help" and "-h" (also after a command, for that
// command's help), and "--version". A line that is not a valid command is a usage error:
// one line that says what is wrong, a pointer to the help, exit code 2.
class CommandLine {
public:
    CommandLine(std::span<const Command> commands, std::string_view version)
        : commands_(commands), version_(version) {}

    // Runs what the line asks for and returns the exit code.
    int Run(int argc, char** argv, std::ostream& out, std::ostream& err) const;

    // The usage of every command, and of one.
    std::string Usage() const;
    std::string Usage(const Command& command) const;

    // Writes "dbengine: PROBLEM" and the pointer to the help to `err`; returns 2.
    static int UsageError(std::ostream& err, const std::string& problem);

    // For max_operands: no upper bound.
    static constexpr std::size_t Many = SIZE_MAX;

private:
    const Command* Find(std::string_view name) const;
    // What `word` is taken as when an option of some command stands where it does not
    // belong: the first command that has it, or null.
    const Command* OwnerOf(std::string_view option) const;
    // Runs "help [COMMAND]".
    int Help(std::span<char* const> operands, std::ostream& out, std::ostream& err) const;
    // Sorts the words after the command into its options and operands. Returns false
    // with what is wrong in `problem`; sets `help` when the command's help was asked for.
    bool Sort(std::span<char* const> words, Invocation& invocation, bool* help, std::string* problem) const;

    std::span<const Command> commands_;
    std::string_view version_;
};

} // namespace dbengine
