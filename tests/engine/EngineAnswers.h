#pragma once

#include "engine/Engine.h"

#include <cstdint>

// What the tests read back from an engine after a call (ErrorTexts.h has its texts).
namespace engineanswers {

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
