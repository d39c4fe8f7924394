#pragma once

#include "engine/Engine.h"

#include <string>
#include <string_view>

// The text of `result` and, for every entry of the engine's error stack, the text of its
// code and its context, joined by `separator`: what a test shows when a code surprises it.
inline std::string ErrorTexts(engine::Engine& engine, engine::Result result, std::string_view separator) {
    std::string text;
    engine.GetErrorText(result, &text);
    engine::ErrorEntry entry;
    for (int i = 1; engine.GetErrorEntry(i, &entry) != engine::code::Ok; ++i) {
        std::string entry_text;
        engine.GetErrorText(entry.code, &entry_text);
        text.append(separator).append(entry_text).append(" ").append(entry.context);
    }
    return text;
}
