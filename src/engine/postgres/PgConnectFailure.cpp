#include "postgres/PgConnectFailure.h"

namespace engine {

namespace {

bool IsStateCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Where a verbose error's SQLSTATE stands in `line`: after the severity and two blanks,
// and followed by ": " ("FATAL:  28P01: ..."); npos when it holds none.
std::size_t StateAt(std::string_view line) {
    constexpr std::string_view After = ":  ";
    for (std::size_t at = line.find(After); at != std::string_view::npos; at = line.find(After, at + 1)) {
        const std::size_t start = at + After.size();
        if (start + 7 <= line.size() && line.compare(start + 5, 2, ": ") == 0) {
            bool state = true;
            for (std::size_t i = start; i < start + 5; ++i) {
                state = state && IsStateCharacter(line[i]);
            }
            if (state) {
                return start;
            }
        }
    }
    return std::string_view::npos;
}

} // namespace

PgConnectFailure PgConnectFailure::Read(std::string_view message, std::string_view password_file) {
    PgConnectFailure failure;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        std::string line(message.substr(0, end));
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        // The server's source location, which verbose errors add, and libpq's note of the
        // password file it read.
        if (line.starts_with("LOCATION:  ") ||
            (!password_file.empty() && line.find(password_file) != std::string::npos)) {
            continue;
        }
        if (const std::size_t state = StateAt(line); state != std::string_view::npos) {
            // With several hosts, each that failed says why: a refused login is the one
            // that counts, else the first.
            if (failure.state.empty() ||
                (!failure.state.starts_with("28") && line.compare(state, 2, "28") == 0)) {
                failure.state = line.substr(state, 5);
            }
            line.erase(state, 7);
        }
        constexpr std::string_view Failed = " failed: ";
        for (auto at = line.find(Failed); at != std::string::npos; at = line.find(Failed, at + 1)) {
            line[at + Failed.size() - 1] = '\n';
        }
        failure.text += line;
        failure.text += '\n';
    }
    return failure;
}

} // namespace engine
