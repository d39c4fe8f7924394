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

    // The error for `code` as a started engine describes it (engine::FailureText).
    static EDBEngineError FromEngine(engine::Engine& engine, engine::Result code);

    // The error for a failed engine start; the engine cannot describe it itself.
    static EDBEngineError StartFailure(engine::Result code);

    // The same for an engine that was made but refused to start, with the engine's
    // lines for the failure after the sentence (engine::StartFailureText).
    static EDBEngineError StartFailure(engine::Engine& engine, engine::Result code);

private:
    engine::Result code_;
};

} // namespace tables
