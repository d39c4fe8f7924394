#include "EDBEngineError.h"

#include "engine/FailureText.h"

namespace tables {

EDBEngineError EDBEngineError::FromEngine(engine::Engine& engine, engine::Result code) {
    return EDBEngineError(code, engine::FailureText(engine, code));
}

EDBEngineError EDBEngineError::StartFailure(engine::Result code) {
    return EDBEngineError(code, engine::StartFailureText(code));
}

EDBEngineError EDBEngineError::StartFailure(engine::Engine& engine, engine::Result code) {
    return EDBEngineError(code, engine::StartFailureText(engine, code));
}

} // namespace tables
