#include "FakePgServer.h"
#include "FakePgServerCatalog.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

using fakepg::Asked;
using fakepg::Reply;
using fakepg::Statement;

// Texts meant to act on a terminal: they set its title, clear it and ring it.
const std::string TerminalAttack = "\x1b]0;owned\x07\x1b[2J\x1b[31mred\x1b[0m \xc2\x9b"
                                   "2J\x07 end";

const fakepg::FakePgServerCatalog& Catalog() {
    static const fakepg::FakePgServerCatalog catalog(
        {{"TakipData", 3}, {"TakipData2", 5}, {"TakipData4", 7}});
    return catalog;
}

std::string ThousandLines() {
    std::string text = TerminalAttack + "\n";
    for (int line = 1; line <= 1000; ++line) {
        text += "line " + std::to_string(line) + " of an error that never ends\n";
    }
    return text;
}

// Every look-up refused with an error of terminal controls and a thousand lines.
Reply RefusingLookUps(const Statement& statement) {
    if (fakepg::Classify(statement.sql) != Asked::LookUp) {
        return Catalog().Answer(statement);
    }
    Reply reply = Reply::Error("XX000", ThousandLines());
    reply.error->detail = ThousandLines();
    return reply;
}

// Every answer after thousands of notices of terminal controls.
Reply Flooding(const Statement& statement) {
    Reply reply = Catalog().Answer(statement);
    reply.notices.assign(5000, fakepg::ServerText{"NOTICE", "00000", TerminalAttack, TerminalAttack, {}});
    return reply;
}

// Every answer as the healthy database gives it.
Reply Healthy(const Statement& statement) {
    return Catalog().Answer(statement);
}

// Every table found, and no count ever answered: the connection stays open, silent.
Reply Silent(const Statement& statement) {
    Reply reply = Catalog().Answer(statement);
    const Asked asked = fakepg::Classify(statement.sql);
    if (asked == Asked::Count || asked == Asked::Statistics) {
        reply.fate = fakepg::Fate::Silence;
    }
    return reply;
}

// What the server was sent at login, for the check to read once the server ended: its
// connections, and each password or SASL message in hex.
void PrintLogins(const fakepg::Seen& seen) {
    std::cerr << "connections: " << seen.connections << "\n";
    for (const std::string& sent : seen.passwords) {
        std::cerr << "password message:";
        for (const char byte : sent) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(byte));
            std::cerr << hex;
        }
        std::cerr << "\n";
    }
}

} // namespace

// A fake PostgreSQL server for the end-to-end checks, which start it as a program of its
// own: it serves the scenario named on its command line on a free port of 127.0.0.1,
// prints the port on a line of its own, and serves until SIGTERM or SIGINT; then it
// writes what it was sent at login on standard error.
int main(int argc, char** argv) {
    const std::map<std::string, std::pair<Reply (*)(const Statement&), fakepg::Auth>> scenarios = {
        {"refusing-look-ups", {RefusingLookUps, fakepg::Auth::Trust}},
        {"flooding", {Flooding, fakepg::Auth::Trust}},
        {"silent", {Silent, fakepg::Auth::Trust}},
        {"cleartext", {Healthy, fakepg::Auth::Cleartext}},
    };
    const auto chosen = argc == 2 ? scenarios.find(argv[1]) : scenarios.end();
    if (chosen == scenarios.end()) {
        std::cerr << "usage: vorn-fake-pg-server refusing-look-ups|flooding|silent|cleartext\n";
        return 2;
    }
    // Blocked before the server's threads start, so that they inherit it and only the
    // wait below takes the signals.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    fakepg::Scenario scenario;
    scenario.answer = chosen->second.first;
    scenario.auth = chosen->second.second;
    const fakepg::FakePgServer server(std::move(scenario));
    std::cout << server.Port() << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    PrintLogins(server.Received());
    return 0;
}
