#pragma once

#include "CommandLine.h"

#include <span>

namespace dbengine {

// The commands of dbengine, each with its operands, its options and the function that
// runs it. A new command is one more line of the table, with its options class when it
// has options (as count has CountOptions).
class ToolCommands {
public:
    static std::span<const Command> All();
};

} // namespace dbengine
