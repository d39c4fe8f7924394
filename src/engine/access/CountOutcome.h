#pragma once

#include "Engine.h"

#include <cstdint>
#include <string>

namespace engine {

// Which of the engine's two counts gave a table's records.
enum class CountMethod : std::uint8_t {
    None,  // neither count answered: the records are -1
    Exact, // GetExactRecordCount
    Plain, // GetRecordCount, after the exact count failed
};

// What one count of a table came to, the same for every program built on the engine:
// the monitor shows the records, dbengine prints them with the failure's text, and the
// exporter publishes all of it.
struct CountOutcome {
    std::int32_t records = -1;
    CountMethod method = CountMethod::None;
    // Ok for an exact count. For a plain count, the exact count's failure (the reason it
    // fell back, CountSkipped say); with no count, the failure as CountTable chooses it.
    Result code = code::Ok;
    // With no count, the words for `code` as FailureText gives them; empty otherwise.
    std::string failure;

    bool Counted() const { return method != CountMethod::None; }
    // Whether no answer came in time and the count goes on for a later count of the same
    // cursor (a server's ServerBusy, a share's ShareBusy): a cursor worth keeping.
    bool AnswerPending() const { return !Counted() && (code == code::ServerBusy || code == code::ShareBusy); }
};

// The method's name as programs print it: "exact", "plain" or "none".
const char* CountMethodName(CountMethod method);

} // namespace engine
