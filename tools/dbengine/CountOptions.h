#pragma once

#include "CommandLine.h"

#include <chrono>
#include <optional>
#include <string>

namespace dbengine {

class Invocation;

// The options of count, and their values once read from its command line.
class CountOptions {
public:
    static constexpr Option List[] = {
        {"--password-stdin", "",
         "reads the passwords of protected tables from standard input, one per line; for an\n"
         "alias with USER NAME the first line is the login password, which is otherwise\n"
         "asked for on the terminal"},
        {"--watch", "SECONDS",
         "counts again every SECONDS (1 to 86400) until interrupted, printing one line per\n"
         "round: the local time, then each table's count, separated by tabs"},
    };

    // The longest interval --watch takes: a day.
    static constexpr std::chrono::seconds MaxWatchInterval{86400};

    // Reads the options that `invocation` gives. Returns false, with what is wrong in
    // `problem`, for a value out of range: a usage error.
    bool Read(const Invocation& invocation, std::string* problem);

    bool PasswordsFromStdin() const { return password_stdin_; }
    // The interval of --watch; none without the option.
    std::optional<std::chrono::seconds> WatchInterval() const { return watch_; }

private:
    bool password_stdin_ = false;
    std::optional<std::chrono::seconds> watch_;
};

} // namespace dbengine
