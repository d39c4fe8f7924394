#include "CommandLine.h"

#include "Invocation.h"

#include <ostream>

namespace dbengine {

namespace {

constexpr std::string_view Tool = "dbengine";

bool AsksForHelp(std::string_view word) {
    return word == "--help" || word == "-h";
}

bool IsOption(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

// "dbengine count [--password-stdin] [--watch SECONDS] ALIAS|FOLDER TABLE...".
std::string Synopsis(const Command& command) {
    std::string line = std::string(Tool) + " " + std::string(command.name);
    for (const Option& option : command.options) {
        line += " [" + std::string(option.name);
        if (!option.value.empty()) {
            line += " " + std::string(option.value);
        }
        line += "]";
    }
    if (!command.operands.empty()) {
        line += " " + std::string(command.operands);
    }
    return line;
}

// Each option on a line of its own, its help below it, indented.
std::string OptionHelp(const Command& command) {
    std::string text;
    for (const Option& option : command.options) {
        text += "  " + std::string(option.name);
        if (!option.value.empty()) {
            text += " " + std::string(option.value);
        }
        text += "\n";
        for (std::string_view help = option.help; !help.empty();) {
            const std::size_t end = help.find('\n');
            text += "      " + std::string(help.substr(0, end)) + "\n";
            help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
        }
    }
    return text;
}

} // namespace

int CommandLine::UsageError(std::ostream& err, const std::string& problem) {
    err << Tool << ": " << problem << "\nTry '" << Tool << " --help' for more information.\n";
    return 2;
}

const Command* CommandLine::Find(std::string_view name) const {
    for (const Command& command : commands_) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const Command* CommandLine::OwnerOf(std::string_view option) const {
    for (const Command& command : commands_) {
        for (const Option& own : command.options) {
            if (own.name == option) {
                return &command;
            }
        }
    }
    return nullptr;
}

std::string CommandLine::Usage() const {
    std::string text;
    for (const Command& command : commands_) {
        text += (text.empty() ? "usage: " : "       ") + Synopsis(command) + "\n";
    }
    text += "       dbengine help [COMMAND]\n"
            "       dbengine --help | --version\n";
    for (const Command& command : commands_) {
        text += "\n" + std::string(command.name) + ": " + std::string(command.help) + OptionHelp(command);
    }
    return text + "\nSee dbengine(1) for the alias file and the exit codes.\n";
}

std::string CommandLine::Usage(const Command& command) const {
    return "usage: " + Synopsis(command) + "\n\n" + std::string(command.help) + OptionHelp(command);
}

int CommandLine::Help(std::span<char* const> operands, std::ostream& out, std::ostream& err) const {
    if (operands.empty() || (operands.size() == 1 && AsksForHelp(operands.front()))) {
        out << Usage();
        return 0;
    }
    if (operands.size() > 1) {
        return UsageError(err, "help takes at most one command");
    }
    const Command* command = Find(operands.front());
    if (command == nullptr) {
        return UsageError(err, "unknown command '" + std::string(operands.front()) + "'");
    }
    out << Usage(*command);
    return 0;
}

bool CommandLine::Sort(std::span<char* const> words, Invocation& invocation, bool* help,
                       std::string* problem) const {
    const Command& command = invocation.Of();
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (options_ended || !IsOption(word)) {
            invocation.AddOperand(std::string(word));
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (AsksForHelp(word)) {
            *help = true;
            continue;
        }
        const std::string_view name = word.substr(0, word.find('='));
        const Option* option = nullptr;
        for (const Option& own : command.options) {
            if (own.name == name) {
                option = &own;
            }
        }
        if (option == nullptr) {
            const Command* owner = OwnerOf(name);
            *problem = owner != nullptr
                           ? std::string(name) + " belongs to " + std::string(owner->name) + ", not " +
                                 std::string(command.name)
                           : "unknown option '" + std::string(name) + "' for " + std::string(command.name);
            return false;
        }
        const bool inline_value = name.size() < word.size();
        if (option->value.empty()) {
            if (inline_value) {
                *problem = std::string(name) + " takes no value";
                return false;
            }
            invocation.AddOption(option->name, {});
        } else if (inline_value) {
            invocation.AddOption(option->name, std::string(word.substr(name.size() + 1)));
        } else if (i + 1 < words.size()) {
            invocation.AddOption(option->name, std::string(words[++i]));
        } else {
            *problem = std::string(name) + " needs a value, " + std::string(option->value);
            return false;
        }
    }
    const std::size_t count = invocation.Operands().size();
    if (!*help && (count < command.min_operands || count > command.max_operands)) {
        *problem =
            "wrong number of arguments for " + std::string(command.name) + "; usage: " + Synopsis(command);
        return false;
    }
    return true;
}

int CommandLine::Run(int argc, char** argv, std::ostream& out, std::ostream& err) const {
    const std::span<char* const> words(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    if (words.empty()) {
        return UsageError(err, "no command given");
    }
    const std::string_view first = words.front();
    if (first == "help" || AsksForHelp(first)) {
        return Help(words.subspan(1), out, err);
    }
    if (first == "--version") {
        if (words.size() > 1) {
            return UsageError(err, "--version takes no arguments");
        }
        out << Tool << " (VornChart) " << version_ << '\n';
        return 0;
    }
    if (IsOption(first)) {
        const Command* owner = OwnerOf(first.substr(0, first.find('=')));
        return UsageError(err, owner != nullptr ? std::string(first) + " belongs after the command " +
                                                      std::string(owner->name)
                                                : "unknown option '" + std::string(first) + "'");
    }
    // The command is known before anything after it is looked at, so that an unknown
    // one fails whatever follows it, a request for its help too.
    const Command* command = Find(first);
    if (command == nullptr) {
        return UsageError(err, "unknown command '" + std::string(first) + "'");
    }
    Invocation invocation(*command, out, err);
    bool help = false;
    std::string problem;
    if (!Sort(words.subspan(1), invocation, &help, &problem)) {
        return UsageError(err, problem);
    }
    if (help) {
        out << Usage(*command);
        return 0;
    }
    return command->run(invocation);
}

} // namespace dbengine
