#include "CountCommand.h"

#include "EngineMessage.h"
#include "PasswordReader.h"

#include <ostream>

namespace dbengine {

namespace {

bool IsFolder(const std::string& name) {
    return name.find_first_of(":\\/") != std::string::npos;
}

} // namespace

int CountCommand::Error(const std::string& subject, engine::Result code) {
    err_ << "dbengine: " << subject << ": " << EngineMessage::Of(engine_, code) << '\n';
    return 1;
}

bool CountCommand::CountTable(engine::DatabaseHandle database, const std::string& table,
                              std::int32_t* count) {
    using namespace engine;
    OpenTableArgs args;
    args.database = database;
    args.table_name = table;
    CursorHandle cursor = CursorHandle::Null;
    Result code = engine_.OpenTable(args, &cursor);
    if (code == code::NoWriteAccess) {
        args.open_mode = OpenMode::ReadOnly;
        code = engine_.OpenTable(args, &cursor);
    }
    if (code != code::Ok) {
        Error(table, code);
        return false;
    }
    if (engine_.GetExactRecordCount(cursor, count) != code::Ok &&
        engine_.GetRecordCount(cursor, count) != code::Ok) {
        *count = -1;
    }
    engine_.CloseCursor(&cursor);
    return true;
}

int CountCommand::Run(const std::string& name, const std::vector<std::string>& tables,
                      const PasswordReader* passwords, const LoginPrompt& ask_login) {
    using namespace engine;
    if (const Result code = engine_.Start(InterfaceVersion, Environment{"0009", "dbengine"}); code != code::Ok) {
        return Error("start", code);
    }
    std::string user_name;
    std::unique_ptr<Password> asked;
    const Password* login = nullptr;
    AliasDescription alias;
    if (!IsFolder(name) && engine_.GetAliasDescription(name, &alias) == code::Ok) {
        if (const std::optional<std::string> user = alias.Param("USER NAME")) {
            user_name = *user;
            if (passwords != nullptr && !passwords->Passwords().empty()) {
                login = passwords->Passwords().front().get();
            } else if (ask_login) {
                asked = ask_login(user_name);
                login = asked.get();
            }
        }
    }
    if (passwords != nullptr) {
        for (const auto& password : passwords->Passwords()) {
            if (password.get() == login) {
                continue;
            }
            const auto bytes = password->Bytes();
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (const Result code = engine_.AddPassword(text); code != code::Ok) {
                Error("password", code);
            }
        }
    }
    std::string_view login_text;
    if (login != nullptr) {
        const auto bytes = login->Bytes();
        login_text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    int status = 0;
    DatabaseHandle database = DatabaseHandle::Null;
    const Result opened =
        IsFolder(name)
            ? engine_.OpenDatabase({}, name, OpenMode::ReadWrite, ShareMode::Shared, {}, {}, &database)
            : engine_.OpenDatabase(name, {}, OpenMode::ReadWrite, ShareMode::Shared, user_name, login_text,
                                   &database);
    if (opened != code::Ok) {
        status = Error(name, opened);
    }
    for (const std::string& table : tables) {
        std::int32_t count = -1;
        if (database != DatabaseHandle::Null && !CountTable(database, table, &count)) {
            status = 1;
        }
        out_ << table << '\t' << count << '\n';
    }
    engine_.CloseDatabase(&database);
    engine_.Exit();
    return status;
}

} // namespace dbengine
