#pragma once

#include "engine/Engine.h"

#include <utility>

namespace tables {

// An engine handle that closes itself through `close` when it is destroyed or
// replaced. Empty when it holds no handle. The engine must outlive it.
template <class Handle, engine::Result (engine::Engine::*close)(Handle*)> class EngineHandle {
public:
    EngineHandle() = default;
    EngineHandle(engine::Engine& engine, Handle handle) : engine_(&engine), handle_(handle) {}
    ~EngineHandle() { Close(); }

    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;
    EngineHandle(EngineHandle&& other) noexcept
        : engine_(other.engine_), handle_(std::exchange(other.handle_, Handle::Null)) {}
    EngineHandle& operator=(EngineHandle&& other) noexcept {
        if (this != &other) {
            Close();
            engine_ = other.engine_;
            handle_ = std::exchange(other.handle_, Handle::Null);
        }
        return *this;
    }

    explicit operator bool() const { return handle_ != Handle::Null; }
    Handle Get() const { return handle_; }

    // Closes the handle. The engine's code is ignored: a close never fails.
    void Close() noexcept {
        if (handle_ == Handle::Null)
            return;
        Handle handle = std::exchange(handle_, Handle::Null);
        (engine_->*close)(&handle);
    }

private:
    engine::Engine* engine_ = nullptr;
    Handle handle_ = Handle::Null;
};

// A cursor on a table that closes itself.
using EngineCursor = EngineHandle<engine::CursorHandle, &engine::Engine::CloseCursor>;

// A database connection that closes itself.
using EngineDatabase = EngineHandle<engine::DatabaseHandle, &engine::Engine::CloseDatabase>;

} // namespace tables
