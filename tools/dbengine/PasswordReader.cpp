#include "PasswordReader.h"

#include "base/SystemError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace dbengine {

namespace {

// Wipes both buffers whichever way Read ends.
struct Buffers {
    std::array<char, 4096> chunk{};
    std::array<char, engine::MaxPasswordSize + 1> line{};
    ~Buffers() {
        explicit_bzero(chunk.data(), chunk.size());
        explicit_bzero(line.data(), line.size());
    }
};

} // namespace

PasswordReader::Secret::Secret(std::string_view text) : size_(std::min(text.size(), bytes_.size())) {
    std::memcpy(bytes_.data(), text.data(), size_);
}

PasswordReader::Secret::~Secret() {
    explicit_bzero(bytes_.data(), bytes_.size());
}

bool PasswordReader::Read(int fd, std::string* error) {
    Buffers buffers;
    std::size_t length = 0;
    int line_number = 1;
    const auto too_long = [&]() {
        *error = "the password on line " + std::to_string(line_number) + " has 256 bytes or more";
        return false;
    };
    const auto finish_line = [&]() {
        if (line_number > MaxLines) {
            *error = "more than " + std::to_string(MaxLines) + " lines of passwords";
            return false;
        }
        if (length > 0 && buffers.line[length - 1] == '\r') {
            --length;
        }
        const std::string_view text(buffers.line.data(), length);
        if (text.size() > engine::MaxPasswordSize) {
            return too_long();
        }
        if (text.find('\0') != std::string_view::npos) {
            *error = "the password on line " + std::to_string(line_number) + " holds a zero byte";
            return false;
        }
        if (!text.empty()) {
            passwords_.push_back(std::make_unique<Secret>(text));
        }
        length = 0;
        ++line_number;
        return true;
    };
    for (;;) {
        const ssize_t got = ::read(fd, buffers.chunk.data(), buffers.chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = "cannot read the passwords: " + base::SystemError::Text(errno);
            return false;
        }
        if (got == 0) {
            return length == 0 || finish_line();
        }
        // Reading stops at the first line too many or too long, so that an endless
        // input (a device, "yes") ends the command instead of filling memory.
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffers.chunk[static_cast<std::size_t>(i)];
            if (c != '\n' && length == buffers.line.size()) {
                return too_long();
            }
            if (c != '\n') {
                buffers.line[length++] = c;
                continue;
            }
            if (!finish_line()) {
                return false;
            }
        }
    }
}

} // namespace dbengine
