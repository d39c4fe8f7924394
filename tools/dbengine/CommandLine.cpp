#include "CommandLine.h"

#include <string_view>

namespace dbengine {

namespace {

struct CommandShape {
    std::string_view name;
    std::size_t min_arguments;
    std::size_t max_arguments;
};

constexpr std::size_t Many = static_cast<std::size_t>(-1);
constexpr CommandShape Shapes[] = {
    {"help", 0, 0}, {"list", 0, 0}, {"show", 1, 1}, {"set", 2, Many}, {"remove", 1, 1}, {"count", 2, Many},
};

} // namespace

const char* CommandLine::Usage() {
    return "usage: dbengine help\n"
           "       dbengine list\n"
           "       dbengine show ALIAS\n"
           "       dbengine set ALIAS KEY=VALUE...\n"
           "       dbengine remove ALIAS\n"
           "       dbengine count [--password-stdin] ALIAS|FOLDER TABLE...\n"
           "\n"
           "count prints TABLE<TAB>COUNT for each table, -1 when there is no count.\n"
           "--password-stdin reads the passwords of protected tables from standard input, one per line;\n"
           "for an alias with USER NAME the first line is the login password, which is otherwise\n"
           "asked for on the terminal.\n";
}

bool CommandLine::Parse(int argc, char** argv, std::string* error) {
    std::vector<std::string> words;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && (word == "--help" || word == "-h")) {
            command_ = "help";
            return true;
        } else if (!options_ended && word == "--password-stdin") {
            password_stdin_ = true;
        } else if (!options_ended && word.size() > 1 && word.front() == '-') {
            *error = "unknown option " + std::string(word);
            return false;
        } else {
            words.emplace_back(word);
        }
    }
    if (words.empty()) {
        *error = "no command given";
        return false;
    }
    command_ = words.front();
    arguments_.assign(words.begin() + 1, words.end());
    for (const CommandShape& shape : Shapes) {
        if (shape.name != command_) {
            continue;
        }
        if (arguments_.size() < shape.min_arguments || arguments_.size() > shape.max_arguments) {
            *error = "wrong number of arguments for " + command_;
            return false;
        }
        if (password_stdin_ && command_ != "count") {
            *error = "--password-stdin belongs to count";
            return false;
        }
        return true;
    }
    *error = "unknown command " + command_;
    return false;
}

} // namespace dbengine
