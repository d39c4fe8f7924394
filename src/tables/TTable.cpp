#include "TTable.h"

#include "EDBEngineError.h"
#include "ENoResultSet.h"
#include "TDatabase.h"
#include "TSession.h"
#include "engine/TableAccess.h"
#include "forms/ClassInfo.h"
#include "forms/DesignEnum.h"
#include "forms/SameText.h"

namespace tables {

TTable::TTable(forms::TComponent* owner) : forms::TComponent(owner) {}

TTable::~TTable() {
    Close();
}

namespace {

constexpr forms::DesignNames<TTableType, 4> TableTypeNames{{{"ttDefault", TTableType::ttDefault},
                                                            {"ttParadox", TTableType::ttParadox},
                                                            {"ttDBase", TTableType::ttDBase},
                                                            {"ttASCII", TTableType::ttASCII}}};

TTable& AsTable(forms::TComponent& component) {
    return static_cast<TTable&>(component);
}

} // namespace

const forms::ClassInfo& TTable::StaticClass() {
    using forms::DesignValue;
    static const forms::ClassInfo info{
        "TTable",
        &forms::TComponent::StaticClass(),
        [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
            return std::make_unique<TTable>(owner);
        },
        {
            {"DatabaseName",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetDatabaseName(v.AsString()); }},
            {"TableName",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetTableName(v.AsString()); }},
            {"SessionName",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetSessionName(v.AsString()); }},
            {"TableType",
             [](forms::TComponent& c, const DesignValue& v) {
                 AsTable(c).SetTableType(forms::EnumFromDesign(v, TableTypeNames, "table type"));
             }},
            {"Exclusive",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetExclusive(v.AsBoolean()); }},
            {"ReadOnly",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetReadOnly(v.AsBoolean()); }},
            {"Active",
             [](forms::TComponent& c, const DesignValue& v) { AsTable(c).SetActive(v.AsBoolean()); }},
        }};
    return info;
}

void TTable::CheckClosed() const {
    if (Active())
        throw EDatabaseError::For(*this, "Cannot perform this operation on an open dataset");
}

void TTable::SetDatabaseName(std::string name) {
    CheckClosed();
    database_name_ = std::move(name);
}

void TTable::SetTableName(std::string name) {
    CheckClosed();
    table_name_ = std::move(name);
}

void TTable::SetSessionName(std::string name) {
    CheckClosed();
    session_name_ = std::move(name);
}

void TTable::SetExclusive(bool exclusive) {
    CheckClosed();
    exclusive_ = exclusive;
}

void TTable::SetReadOnly(bool read_only) {
    CheckClosed();
    read_only_ = read_only;
}

void TTable::SetTableType(TTableType type) {
    CheckClosed();
    table_type_ = type;
}

void TTable::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

TSession& TTable::Session() const {
    // An empty name means the default session, whose name is "Default".
    const std::string name = session_name_.empty() ? "Default" : session_name_;
    TSession* session = TSession::Default();
    if (session == nullptr || !forms::SameText(name, session->SessionName()))
        throw EDatabaseError::For(*this, "Session name '" + name + "' not found");
    return *session;
}

std::string TTable::DriverName() const {
    switch (table_type_) {
    case TTableType::ttParadox:
        return "PARADOX";
    case TTableType::ttDBase:
        return "DBASE";
    case TTableType::ttASCII:
        return "ASCIIDRV";
    case TTableType::ttDefault:
        break;
    }
    std::string_view name = table_name_;
    std::size_t dot = name.find_last_of("./\\");
    std::string_view extension = dot != std::string_view::npos && name[dot] == '.' ? name.substr(dot) : "";
    if (forms::SameText(extension, ".DB"))
        return "PARADOX";
    if (forms::SameText(extension, ".DBF"))
        return "DBASE";
    if (forms::SameText(extension, ".TXT"))
        return "ASCIIDRV";
    // Unknown: the engine picks its default driver.
    return "";
}

void TTable::Open() {
    if (Active() || opening_)
        return;
    // Until the cursor is in place the table counts as closed, also for anything that
    // runs while a prompt is on screen.
    opening_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{opening_};

    TSession& session = Session();
    session.Start();
    TDatabase& database = session.OpenDatabase(database_name_);
    database.RegisterTable(*this);
    try {
        cursor_ = OpenCursor(session, database);
    } catch (...) {
        database.UnregisterTable(*this);
        throw;
    }
    database_ = &database;
}

EngineCursor TTable::OpenCursor(TSession& session, TDatabase& database) {
    engine::Engine& engine = session.Engine();
    engine::OpenTableArgs args;
    args.database = database.Handle();
    args.table_name = table_name_;
    args.driver = DriverName();
    args.index_number = 0;
    args.open_mode = read_only_ ? engine::OpenMode::ReadOnly : engine::OpenMode::ReadWrite;
    args.share_mode = exclusive_ ? engine::ShareMode::Exclusive : engine::ShareMode::Shared;

    for (;;) {
        engine::CursorHandle handle = engine::CursorHandle::Null;
        engine::Result result = engine::OpenTableOrReadOnly(engine, args, &handle);
        EngineCursor cursor(engine, handle);
        if (result == engine::code::Ok) {
            if (!cursor)
                throw ENoResultSet("Error creating cursor handle");
            return cursor;
        }
        if (result == engine::code::PasswordRequired) {
            // Described now, before the prompt's own engine calls replace the error stack.
            EDBEngineError error = session.EngineError(result);
            if (session.Prompter().Password(session))
                continue;
            throw error;
        }
        throw session.EngineError(result);
    }
}

void TTable::Close() noexcept {
    if (!Active())
        return;
    cursor_.Close();
    if (TDatabase* database = std::exchange(database_, nullptr))
        database->UnregisterTable(*this);
}

std::int32_t TTable::RecordCount() const {
    if (!Active())
        throw EDatabaseError::For(*this, "Cannot perform this operation on a closed dataset");
    const engine::CountOutcome outcome = engine::CountTable(database_->Session().Engine(), cursor_.Get());
    database_->Counted(outcome);
    return outcome.records;
}

} // namespace tables
