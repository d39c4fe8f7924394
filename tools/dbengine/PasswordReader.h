#pragma once

#include "engine/Engine.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbengine {

// Reads passwords from a file descriptor, one per line, into buffers that are wiped
// when the reader goes away. Empty lines are skipped; a CR before the line break is
// dropped. Nothing read is ever echoed.
class PasswordReader {
public:
    // One password, in a buffer that never moves and is overwritten when it goes, so
    // that no copy stays behind in freed memory.
    class Secret {
    public:
        explicit Secret(std::string_view text);
        ~Secret();
        Secret(const Secret&) = delete;
        Secret& operator=(const Secret&) = delete;

        std::string_view View() const { return {bytes_.data(), size_}; }

    private:
        std::array<char, engine::MaxPasswordSize> bytes_{};
        std::size_t size_ = 0;
    };

    // The most lines read; more are no list of passwords anybody typed.
    static constexpr int MaxLines = 1000;

    // Returns false, with a message that names the line but not its text, when reading
    // fails, a line holds 256 bytes or more or a zero byte, or there are more than
    // MaxLines lines. Reading stops there, so an endless input ends.
    bool Read(int fd, std::string* error);

    const std::vector<std::unique_ptr<Secret>>& Passwords() const { return passwords_; }

private:
    std::vector<std::unique_ptr<Secret>> passwords_;
};

} // namespace dbengine
