#pragma once

#include "engine/Engine.h"

#include <string>

namespace dbengine {

// A failure of the engine in words: the code's text followed by the contexts of the
// error stack, for instance "Table does not exist. (/srv/vorn/TakipData.DB)".
class EngineMessage {
public:
    static std::string Of(engine::Engine& engine, engine::Result code);
};

} // namespace dbengine
