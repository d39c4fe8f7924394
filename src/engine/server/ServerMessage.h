#pragma once

#include "Engine.h"

#include <string_view>

namespace engine {

class ErrorStack;

// A server's or a client library's message on the error stack. Such messages run over
// several lines (the message, a detail, a hint, the host that failed), and each line
// becomes an entry of its own, trimmed, cleaned and bounded, its start kept; blank lines
// are left out. A message of more lines than MaxLines keeps its first ones and says how
// many more there were, so that no server can fill a box or a terminal.
class ServerMessage {
public:
    static constexpr int MaxLines = 6;

    // Starts a new failure with the message's lines; with no line at all, one entry
    // without context.
    static Result Raise(ErrorStack& errors, Result code, std::string_view message);
    // Adds the message's lines to the current failure.
    static Result Add(ErrorStack& errors, Result code, std::string_view message);
};

} // namespace engine
