#pragma once

#include "CountOutcome.h"
#include "Engine.h"

#include <string>

namespace engine {

// The words for an engine failure, the same in every program built on the engine: the
// monitor's error box and the administration tool show exactly these texts.

// A failure of a started engine: the engine's text for `code` ("BDE error $xxxx" when
// it has none), then the texts of the entries on its error stack, each entry by its
// context or else by its own code's text. Each text appears once, blanks trimmed and
// control characters shown as '?', lines joined by CR LF. Read it right after the failing call, before
// another call replaces the error stack.
std::string FailureText(Engine& engine, Result code);

// How a table that counts was counted, for a log that tells each change once: "counted
// again" after a failure (`returned`), "counted by its plain count: " and the reason the
// exact count failed (`fell_back`, the engine's text for it), or "counted exactly again"
// after plain counts.
std::string CountedText(CountMethod method, Result fell_back, bool returned);

// A failure of the engine's start, which the engine cannot describe itself.
std::string StartFailureText(Result code);

// A failure of the start of an engine that was made: the same sentence, then the lines
// the engine gives for `code` and its error stack (a malformed alias file's path, line
// and fault, say), each once, joined by CR LF; the sentence alone when the engine gives
// none. Read it right after the failed start.
std::string StartFailureText(Engine& engine, Result code);

} // namespace engine
