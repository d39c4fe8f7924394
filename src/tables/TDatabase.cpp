#include "TDatabase.h"

#include "EDBEngineError.h"
#include "EDatabaseError.h"
#include "Secret.h"
#include "TSession.h"
#include "TTable.h"
#include "engine/TableAccess.h"

#include <algorithm>

namespace tables {

TDatabase::TDatabase(TSession& session, std::string name, bool temporary)
    : session_(session), name_(std::move(name)), temporary_(temporary) {}

TDatabase::~TDatabase() {
    Close();
}

void TDatabase::Open() {
    if (Connected())
        return;
    engine::Engine& engine = session_.Engine();

    // A login's user name and password go with the open; without one both are empty.
    std::string user_name;
    Secret password;
    if (std::optional<std::string> configured = engine::LoginUserName(engine, name_)) {
        user_name = std::move(*configured);
        if (!session_.Prompter().Login(name_, user_name, password))
            throw EDatabaseError("Cannot connect to database '" + name_ + "'");
    }

    engine::DatabaseHandle handle = engine::DatabaseHandle::Null;
    engine::Result result = engine::OpenNamedDatabase(engine, name_, user_name, password.View(), &handle);
    EngineDatabase connection(engine, handle);
    if (result != engine::code::Ok)
        throw session_.EngineError(result);
    if (!connection)
        throw EDatabaseError("Cannot connect to database '" + name_ + "'");
    connection_ = std::move(connection);
}

void TDatabase::Close() noexcept {
    // Each close unregisters its table; walk a copy so the list may shrink meanwhile.
    std::vector<TTable*> open = tables_;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->Close();
    tables_.clear();
    connection_.Close();
}

void TDatabase::Counted(const engine::CountOutcome& outcome) {
    if (outcome.Counted()) {
        refusal_told_ = false;
    } else if (outcome.code == engine::code::LoginRefused && !refusal_told_) {
        refusal_told_ = true;
        throw EDBEngineError(outcome.code, outcome.failure);
    }
}

void TDatabase::RegisterTable(TTable& table) {
    tables_.push_back(&table);
}

void TDatabase::UnregisterTable(TTable& table) noexcept {
    auto it = std::find(tables_.begin(), tables_.end(), &table);
    if (it != tables_.end())
        tables_.erase(it);
}

} // namespace tables
