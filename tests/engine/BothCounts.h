#pragma once

#include "engine/Engine.h"

#include <cstdint>

// Both counts of an open table, each with the engine's code, asked one after the other.
struct BothCounts {
    engine::Result exact_code = engine::code::Ok;
    std::int32_t exact = -1;
    engine::Result plain_code = engine::code::Ok;
    std::int32_t plain = -1;

    static BothCounts Of(engine::Engine& engine, engine::CursorHandle cursor) {
        BothCounts counts;
        counts.exact_code = engine.GetExactRecordCount(cursor, &counts.exact);
        counts.plain_code = engine.GetRecordCount(cursor, &counts.plain);
        return counts;
    }
};
