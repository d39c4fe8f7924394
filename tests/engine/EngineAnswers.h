#pragma once

#include "engine/Engine.h"

#include <cstdint>
#include <string>

// What the tests read back from an engine after a call.
namespace engineanswers {

// The texts of `result` and of every entry of the error stack, joined by " | ".
inline std::string ErrorTexts(engine::Engine& engine, engine::Result result) {
    std::string text;
    engine.GetErrorText(result, &text);
    engine::ErrorEntry entry;
    for (int i = 1; engine.GetErrorEntry(i, &entry) != engine::code::Ok; ++i) {
        std::string entry_text;
        engine.GetErrorText(entry.code, &entry_text);
        text += " | " + entry_text + " " + entry.context;
    }
    return text;
}

// What the table components make of a cursor: the exact count, else the plain one, else -1.
inline std::int32_t ComponentCount(engine::Engine& engine, engine::CursorHandle cursor) {
    std::int32_t count = -1;
    if (engine.GetExactRecordCount(cursor, &count) == engine::code::Ok ||
        engine.GetRecordCount(cursor, &count) == engine::code::Ok) {
        return count;
    }
    return -1;
}

} // namespace engineanswers
