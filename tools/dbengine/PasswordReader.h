#pragma once

#include "Password.h"

#include <memory>
#include <string>
#include <vector>

namespace dbengine {

// Reads passwords from a file descriptor, one per line, into buffers that are wiped
// when the reader goes away. Empty lines are skipped; a CR before the line break is
// dropped. Nothing read is ever echoed.
class PasswordReader {
public:
    // Returns false, with a message that names the line but not its text, when reading
    // fails or a line holds 256 bytes or more.
    bool Read(int fd, std::string* error);

    const std::vector<std::unique_ptr<engine::Password>>& Passwords() const { return passwords_; }

private:
    std::vector<std::unique_ptr<engine::Password>> passwords_;
};

} // namespace dbengine
