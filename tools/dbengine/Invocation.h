#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dbengine {

struct Command;

// One command as the command line gave it, handed to the function that runs it: its
// operands, the options given (each of them one of the command's own), and the streams.
class Invocation {
public:
    Invocation(const Command& command, std::ostream& out, std::ostream& err)
        : command_(command), out_(out), err_(err) {}

    const Command& Of() const { return command_; }
    const std::vector<std::string>& Operands() const { return operands_; }

    // Whether an option was given, and its value (empty for a flag); for an option given
    // more than once, the last one counts.
    bool Has(std::string_view option) const;
    std::optional<std::string> Value(std::string_view option) const;

    std::ostream& Out() const { return out_; }
    std::ostream& Err() const { return err_; }

    // Reports a command line that cannot run, in one line and the pointer to the help,
    // and returns exit code 2.
    int UsageError(const std::string& problem) const;

    void AddOperand(std::string operand) { operands_.push_back(std::move(operand)); }
    void AddOption(std::string_view option, std::string value) {
        options_.emplace_back(option, std::move(value));
    }

private:
    const Command& command_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::string> operands_;
    std::vector<std::pair<std::string_view, std::string>> options_;
};

} // namespace dbengine
