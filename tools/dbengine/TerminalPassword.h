#pragma once

#include "PasswordReader.h"

#include <memory>
#include <string>

namespace dbengine {

// Asks for a password on the terminal that standard input is, with the terminal's echo
// off while it is typed. The line read goes into a Secret and its buffer is wiped.
class TerminalPassword {
public:
    // Whether standard input is a terminal to ask on.
    static bool Available();

    // Writes `prompt` to standard error and reads one line. Null when reading failed or
    // the line was too long.
    static std::unique_ptr<PasswordReader::Secret> Ask(const std::string& prompt);
};

} // namespace dbengine
