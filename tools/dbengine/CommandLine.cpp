#include "CommandLine.h"

#include <charconv>
#include <string_view>

namespace dbengine {

namespace {

struct CommandShape {
    std::string_view name;
    std::size_t min_arguments;
    std::size_t max_arguments;
};

constexpr std::size_t Many = static_cast<std::size_t>(-1);

// A whole number of seconds from 1 to the longest interval, in plain digits.
std::optional<std::chrono::seconds> WatchSeconds(std::string_view text) {
    long long seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || text.front() == '-' || failure != std::errc() || stop != end || seconds < 1 ||
        seconds > CommandLine::MaxWatchInterval.count()) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}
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
           "       dbengine count [--password-stdin] [--watch SECONDS] ALIAS|FOLDER TABLE...\n"
           "       dbengine serve [--listen HOST:PORT] [--interval SECONDS] [--password-file FILE]\n"
           "                      [--web.config.file FILE] [ALIAS:TABLE[,TABLE...]]...\n"
           "\n"
           "count prints TABLE<TAB>COUNT for each table, -1 when there is no count.\n"
           "--password-stdin reads the passwords of protected tables from standard input, one per line;\n"
           "for an alias with USER NAME the first line is the login password, which is otherwise\n"
           "asked for on the terminal.\n"
           "--watch counts again every SECONDS (1 to 86400) until interrupted, printing one line\n"
           "per round: the local time, then each table's count, separated by tabs.\n"
           "serve counts the tables of each ALIAS every SECONDS (15; 1 to 86400) and serves the counts\n"
           "to Prometheus at http://HOST:PORT/metrics (127.0.0.1:10150; :PORT for every interface).\n"
           "Without an alias it serves Vorn2002:TakipData.DB,TakipData2.DB,TakipData4.DB. The\n"
           "passwords of protected tables come from --password-file (yours, mode 600), TLS and basic\n"
           "authentication from Prometheus's web configuration file; see dbengine(1).\n";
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
        } else if (!options_ended && (word == "--watch" || word.starts_with("--watch="))) {
            std::string_view value;
            if (word != "--watch") {
                value = word.substr(word.find('=') + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                *error = "--watch needs a number of seconds";
                return false;
            }
            watch_ = WatchSeconds(value);
            if (!watch_) {
                *error = "--watch takes a whole number of seconds from 1 to 86400, not \"" +
                         std::string(value) + "\"";
                return false;
            }
        } else if (!options_ended && words.empty() && word == "serve") {
            // serve reads its own options (ServeOptions).
            command_ = "serve";
            arguments_.assign(argv + i + 1, argv + argc);
            return true;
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
        if ((password_stdin_ || watch_) && command_ != "count") {
            *error = std::string(password_stdin_ ? "--password-stdin" : "--watch") + " belongs to count";
            return false;
        }
        return true;
    }
    *error = "unknown command " + command_;
    return false;
}

} // namespace dbengine
