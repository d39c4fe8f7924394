#pragma once

#include "Engine.h"

#include <string>

namespace engine {

// The words for an engine failure, the same in every program built on the engine: the
// monitor's error box and the administration tool show exactly these texts.

// A failure of a started engine: the engine's text for `code` ("BDE error $xxxx" when
// it has none), then the texts of the entries on its error stack, each entry by its
// context or else by its own code's text. Each text appears once, blanks trimmed,
// lines joined by CR LF. Read it right after the failing call, before another call
// replaces the error stack.
std::string FailureText(Engine& engine, Result code);

// A failure of the engine's start, which the engine cannot describe itself.
std::string StartFailureText(Result code);

} // namespace engine
