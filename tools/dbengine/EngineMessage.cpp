#include "EngineMessage.h"

#include <cstdio>

namespace dbengine {

std::string EngineMessage::Of(engine::Engine& engine, engine::Result code) {
    std::string text;
    engine.GetErrorText(code, &text);
    if (text.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "engine error $%.4x", code);
        text = fallback;
    }
    std::string contexts;
    engine::ErrorEntry entry;
    for (int i = 1; engine.GetErrorEntry(i, &entry) != engine::code::Ok; ++i) {
        if (!entry.context.empty()) {
            contexts += (contexts.empty() ? "" : "; ") + entry.context;
        }
    }
    return contexts.empty() ? text : text + " (" + contexts + ")";
}

} // namespace dbengine
