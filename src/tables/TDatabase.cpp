#include "TDatabase.h"

#include "EDatabaseError.h"
#include "Secret.h"
#include "TSession.h"
#include "TTable.h"

#include <algorithm>

namespace tables {

namespace {

// A name with a drive or directory separator names a directory, not an alias.
bool IsDirectoryPath(std::string_view name) {
    return name.find_first_of(":\\/") != std::string_view::npos;
}

} // namespace

TDatabase::TDatabase(TSession& session, std::string name, bool temporary)
    : session_(session), name_(std::move(name)), temporary_(temporary) {}

TDatabase::~TDatabase() {
    Close();
}

void TDatabase::Open() {
    if (Connected())
        return;
    engine::Engine& engine = session_.Engine();

    // The login's user name and password go to the engine with the open; the password
    // is wiped when this open ends, whichever way it ends.
    std::string userName;
    Secret password;
    engine::AliasDescription alias;
    if (engine.GetAliasDescription(name_, &alias) == engine::code::Ok) {
        if (std::optional<std::string> configured = alias.Param("USER NAME")) {
            userName = std::move(*configured);
            if (!session_.Prompter().Login(name_, userName, password))
                throw EDatabaseError("Cannot connect to database '" + name_ + "'");
        }
    }

    bool directory = IsDirectoryPath(name_);
    engine::DatabaseHandle handle = engine::DatabaseHandle::Null;
    engine::Result result = engine.OpenDatabase(directory ? std::string_view() : std::string_view(name_),
                                                directory ? std::string_view(name_) : std::string_view(),
                                                engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                                userName, password.View(), &handle);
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

void TDatabase::RegisterTable(TTable& table) {
    tables_.push_back(&table);
}

void TDatabase::UnregisterTable(TTable& table) noexcept {
    auto it = std::find(tables_.begin(), tables_.end(), &table);
    if (it != tables_.end())
        tables_.erase(it);
}

} // namespace tables
