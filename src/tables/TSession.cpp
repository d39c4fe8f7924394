#include "TSession.h"

#include "BusyCursor.h"
#include "DialogPrompts.h"
#include "TDatabase.h"
#include "engine/TableAccess.h"
#include "forms/SameText.h"
#include "forms/TApplication.h"

#include <algorithm>
#include <new>

namespace tables {

namespace {

TSession* default_session = nullptr;

} // namespace

TSession::TSession(EngineFactory factory, std::unique_ptr<Prompts> prompts)
    : factory_(std::move(factory)),
      prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()),
      self_(std::make_shared<TSession*>(this)) {
    if (default_session == nullptr)
        default_session = this;
}

TSession::~TSession() {
    End();
    if (default_session == this)
        default_session = nullptr;
}

TSession* TSession::Default() {
    return default_session;
}

void TSession::Start() {
    if (state_ == State::Started)
        return;
    if (state_ == State::Failed)
        throw *start_failure_;

    engine::Result result;
    {
        BusyCursor busy;
        result = StartEngine(&start_failure_);
    }
    if (result != engine::code::Ok) {
        state_ = State::Failed;
        throw *start_failure_;
    }
    state_ = State::Started;
    EndAtProgramExit();
}

engine::Result TSession::StartEngine(std::optional<EDBEngineError>* failure) {
    const auto fail = [failure](engine::Result code) {
        failure->emplace(EDBEngineError::StartFailure(code));
        return code;
    };
    std::unique_ptr<engine::Engine> engine;
    try {
        if (factory_)
            engine = factory_();
    } catch (const std::bad_alloc&) {
        return fail(engine::code::OutOfMemory);
    } catch (...) {
        return fail(engine::code::EngineLoadFailed);
    }
    if (!engine)
        return fail(engine::code::EngineNotFound);

    engine::Result result = engine::StartSession(*engine, &handle_);
    if (result == engine::code::Ok)
        engine_ = std::move(engine);
    else
        failure->emplace(EDBEngineError::StartFailure(*engine, result));
    return result;
}

void TSession::EndAtProgramExit() {
    forms::TApplication* application = forms::Application();
    if (application == nullptr)
        return;
    // A session made after the application is gone before it; the procedure then
    // finds the session gone and does nothing.
    std::weak_ptr<TSession*> self = self_;
    application->AddExitProc([self] {
        if (std::shared_ptr<TSession*> session = self.lock())
            (*session)->End();
    });
}

void TSession::End() noexcept {
    if (state_ != State::Started)
        return;
    while (!databases_.empty()) {
        databases_.back()->Close();
        databases_.pop_back();
    }
    engine_->Exit();
    engine_.reset();
    handle_ = engine::SessionHandle::Null;
    state_ = State::Unstarted;
}

TDatabase* TSession::FindDatabase(std::string_view name) const {
    auto it = std::find_if(databases_.begin(), databases_.end(), [name](const std::unique_ptr<TDatabase>& d) {
        return forms::SameText(d->DatabaseName(), name);
    });
    return it == databases_.end() ? nullptr : it->get();
}

TDatabase& TSession::OpenDatabase(std::string_view name) {
    Start();
    TDatabase* database = FindDatabase(name);
    if (database == nullptr) {
        databases_.push_back(std::make_unique<TDatabase>(*this, std::string(name), true));
        database = databases_.back().get();
    }
    if (database->Connected())
        return *database;
    try {
        database->Open();
    } catch (...) {
        if (database->Temporary() && database->TableCount() == 0) {
            auto it =
                std::find_if(databases_.begin(), databases_.end(),
                             [database](const std::unique_ptr<TDatabase>& d) { return d.get() == database; });
            databases_.erase(it);
        }
        throw;
    }
    return *database;
}

void TSession::AddPassword(std::string_view password) {
    Start();
    engine::Result result = engine_->AddPassword(password);
    if (result != engine::code::Ok)
        throw EngineError(result);
}

void TSession::RemovePassword(std::string_view password) noexcept {
    if (Started())
        engine_->RemovePassword(password);
}

void TSession::RemoveAllPasswords() noexcept {
    if (Started())
        engine_->RemovePassword(std::nullopt);
}

engine::Engine& TSession::Engine() {
    if (!Started())
        throw EDatabaseError("The database engine session is not started");
    return *engine_;
}

EDBEngineError TSession::EngineError(engine::Result code) {
    if (!Started())
        return EDBEngineError::StartFailure(code);
    return EDBEngineError::FromEngine(*engine_, code);
}

} // namespace tables
