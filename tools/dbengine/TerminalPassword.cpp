#include "TerminalPassword.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace dbengine {

namespace {

// Turns the echo off for as long as it lives, so that an early return restores it too.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            quiet.c_lflag |= ECHONL;
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            // TCSANOW keeps what was typed after the line for whoever reads next.
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

bool TerminalPassword::Available() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::unique_ptr<PasswordReader::Secret> TerminalPassword::Ask(const std::string& prompt) {
    std::array<char, engine::MaxPasswordSize + 1> line{};
    std::size_t length = 0;
    bool complete = false;
    {
        // The echo goes off before the prompt shows, so that nothing typed at the prompt
        // is ever echoed; anything typed before it is dropped.
        const EchoOff quiet;
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        char c = 0;
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || c == '\n') {
                complete = got > 0 || length > 0;
                break;
            }
            if (length == line.size()) {
                break;
            }
            line[length++] = c;
        }
        c = 0;
    }
    std::unique_ptr<PasswordReader::Secret> password;
    if (complete && length <= engine::MaxPasswordSize) {
        password = std::make_unique<PasswordReader::Secret>(std::string_view(line.data(), length));
    }
    explicit_bzero(line.data(), line.size());
    return password;
}

} // namespace dbengine
