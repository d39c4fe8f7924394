#include "AliasWorker.h"

#include "dbengine/Schedule.h"
#include "engine/FailureText.h"
#include "engine/TableAccess.h"

namespace dbengine {

AliasWorker::AliasWorker(std::unique_ptr<engine::Engine> engine, std::size_t index,
                         ServeOptions::Target target, const PasswordReader* passwords, Snapshot& snapshot,
                         ChangeLog log)
    : engine_(std::move(engine)), index_(index), target_(std::move(target)), passwords_(passwords),
      snapshot_(snapshot), log_(std::move(log)), cursors_(target_.tables.size(), engine::CursorHandle::Null) {
}

AliasWorker::~AliasWorker() {
    RequestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
    Close();
}

void AliasWorker::Start(Clock::duration interval) {
    thread_ = std::thread([this, interval] { Run(interval); });
}

void AliasWorker::RequestStop() {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
}

bool AliasWorker::WaitUntilEnded(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return wake_.wait_until(lock, deadline, [this] { return ended_; });
}

void AliasWorker::Run(Clock::duration interval) {
    Schedule schedule(interval, Clock::now());
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, schedule.Due(), [this] { return stop_; })) {
                break;
            }
        }
        const Clock::time_point began = Clock::now();
        snapshot_.BeginRound(index_, schedule.Deadline());
        const std::vector<engine::CountOutcome> outcomes = Round();
        const Clock::time_point ended = Clock::now();
        log_(snapshot_.FinishRound(index_, outcomes, ended - began, std::chrono::system_clock::now()));
        schedule.Advance(ended);
    }
    Close();
    const std::lock_guard lock(mutex_);
    ended_ = true;
    wake_.notify_all();
}

bool AliasWorker::Open(engine::CountOutcome* failure) {
    using namespace engine;
    if (!started_) {
        SessionHandle session = SessionHandle::Null;
        if (const Result code = StartSession(*engine_, &session); code != code::Ok) {
            failure->code = code;
            failure->failure = StartFailureText(code);
            return false;
        }
        started_ = true;
        if (passwords_ != nullptr) {
            for (const auto& password : passwords_->Passwords()) {
                engine_->AddPassword(password->View());
            }
        }
    }
    if (database_ == DatabaseHandle::Null) {
        // A server's login comes from its client library's own files (libpq's password
        // and service files), never from here: the password given is empty.
        const std::string user = LoginUserName(*engine_, target_.alias).value_or("");
        if (const Result code = OpenNamedDatabase(*engine_, target_.alias, user, "", &database_);
            code != code::Ok) {
            failure->code = code;
            failure->failure = FailureText(*engine_, code);
            return false;
        }
    }
    return true;
}

std::vector<engine::CountOutcome> AliasWorker::Round() {
    using namespace engine;
    std::vector<CountOutcome> outcomes(target_.tables.size());
    CountOutcome failure;
    if (!Open(&failure)) {
        outcomes.assign(target_.tables.size(), failure);
        return outcomes;
    }
    for (std::size_t i = 0; i < target_.tables.size(); ++i) {
        if (cursors_[i] == CursorHandle::Null &&
            !OpenTableToCount(*engine_, database_, target_.tables[i], &cursors_[i], &outcomes[i])) {
            continue;
        }
        outcomes[i] = CountTable(*engine_, cursors_[i]);
        // A count that is still under way keeps its cursor, whose next count gets the
        // answer; any other failure opens the table afresh in the next round.
        if (!outcomes[i].Counted() && !outcomes[i].AnswerPending()) {
            engine_->CloseCursor(&cursors_[i]);
        }
    }
    return outcomes;
}

void AliasWorker::Close() {
    for (engine::CursorHandle& cursor : cursors_) {
        engine_->CloseCursor(&cursor);
    }
    engine_->CloseDatabase(&database_);
    if (started_) {
        engine_->Exit();
        started_ = false;
    }
}

} // namespace dbengine
