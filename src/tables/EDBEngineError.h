#pragma once

#include "EDatabaseError.h"
#include "engine/Engine.h"

namespace tables {

// A failure that the database engine reported, with the engine's code.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(engine::Result code, std::string message)
        : EDatabaseError(std::move(message)), code_(code) {}

    engine::Result ErrorCode() const { return code_; }

    // The error for `code` as a started engine describes it: the engine's text for the
    // code (or "BDE error $xxxx" when it has none), then the texts of the entries on
    // the engine's error stack. Each text appears once, trimmed, lines joined by CR LF.
    static EDBEngineError FromEngine(engine::Engine& engine, engine::Result code);

    // The error for a failed engine start; the engine cannot describe it itself.
    static EDBEngineError StartFailure(engine::Result code);

    // `code` as "$" and at least four lowercase hexadecimal digits.
    static std::string HexCode(engine::Result code);

private:
    engine::Result code_;
};

} // namespace tables
