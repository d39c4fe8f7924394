#pragma once

#include "EDBEngineError.h"
#include "Prompts.h"
#include "engine/Engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

class TDatabase;

// The engine session: owns the engine, the databases opened through it and, through
// the engine, the passwords given for protected tables. It starts with the first
// table open and ends at program end. The program makes one, before its application
// object, and hands it the engine; while it exists it is the default session, the one
// that tables whose SessionName is empty or "Default" use.
class TSession {
public:
    // Makes the engine at the session's start. Returning null means there is no
    // engine to be had; the start then fails with code 0x2108.
    using EngineFactory = std::function<std::unique_ptr<engine::Engine>()>;

    // `prompts` null means the real password and login dialogs. The first session made
    // while none is the default becomes the default one until it is destroyed.
    explicit TSession(EngineFactory factory, std::unique_ptr<Prompts> prompts = nullptr);
    ~TSession();

    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    TSession(TSession&&) = delete;
    TSession& operator=(TSession&&) = delete;

    // The default session, or null while there is none.
    static TSession* Default();

    const std::string& SessionName() const { return name_; }
    bool KeepConnections() const { return true; }

    // Started: the engine is running. A failed start is final: later calls raise the
    // same start failure without trying again.
    bool Started() const { return state_ == State::Started; }
    void Start();

    // Closes every database (and the tables still open on them) last created first,
    // then exits the engine. Nothing happens when the session is not started.
    void End() noexcept;

    // The database serving `name` (without regard to case), connected; a temporary one
    // is made for a name not yet known and discarded again if it cannot connect.
    TDatabase& OpenDatabase(std::string_view name);
    TDatabase* FindDatabase(std::string_view name) const;
    std::size_t DatabaseCount() const { return databases_.size(); }

    // Passwords for protected tables; they stay with the engine session. A rejected
    // password raises EDBEngineError. Removal cannot fail.
    void AddPassword(std::string_view password);
    void RemovePassword(std::string_view password) noexcept;
    void RemoveAllPasswords() noexcept;

    // The running engine; only while started.
    engine::Engine& Engine();
    Prompts& Prompter() { return *prompts_; }

    // The error for an engine code, composed from the engine's texts once started.
    EDBEngineError EngineError(engine::Result code);

private:
    enum class State { Unstarted, Started, Failed };

    // Makes and starts the engine; on failure the error says why, in the engine's
    // words where it has any.
    engine::Result StartEngine(std::optional<EDBEngineError>* failure);
    void EndAtProgramExit();

    std::string name_ = "Default";
    EngineFactory factory_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<engine::Engine> engine_;
    engine::SessionHandle handle_ = engine::SessionHandle::Null;
    State state_ = State::Unstarted;
    std::optional<EDBEngineError> start_failure_;
    std::vector<std::unique_ptr<TDatabase>> databases_;
    // Lets an exit procedure that outlives the session notice that it is gone.
    std::shared_ptr<TSession*> self_;
};

} // namespace tables
