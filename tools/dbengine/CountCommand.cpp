#include "CountCommand.h"

#include "PasswordReader.h"
#include "engine/FailureText.h"
#include "engine/TableAccess.h"

#include <ostream>

namespace dbengine {

int CountCommand::Error(const std::string& subject, const std::string& text) {
    err_ << "dbengine: " << subject << ": " << text << '\n';
    return 1;
}

int CountCommand::Error(const std::string& subject, engine::Result code) {
    return Error(subject, engine::FailureText(engine_, code));
}

bool CountCommand::CountTable(engine::DatabaseHandle database, const std::string& table,
                              std::int32_t* count) {
    using namespace engine;
    OpenTableArgs args;
    args.database = database;
    args.table_name = table;
    CursorHandle cursor = CursorHandle::Null;
    if (const Result code = OpenTableOrReadOnly(engine_, args, &cursor); code != code::Ok) {
        Error(table, code);
        return false;
    }
    *count = CountRecords(engine_, cursor);
    engine_.CloseCursor(&cursor);
    return true;
}

int CountCommand::Run(const std::string& name, const std::vector<std::string>& tables,
                      const PasswordReader* passwords, const LoginPrompt& ask_login) {
    using namespace engine;
    SessionHandle session = SessionHandle::Null;
    if (const Result code = StartSession(engine_, &session); code != code::Ok) {
        return Error("start", StartFailureText(code));
    }
    // An alias with "USER NAME" wants a login: its password is the first one read, or
    // the one asked for.
    std::string user_name;
    std::unique_ptr<PasswordReader::Secret> asked;
    const PasswordReader::Secret* login = nullptr;
    AliasDescription alias;
    if (!NamesFolder(name) && engine_.GetAliasDescription(name, &alias) == code::Ok) {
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
    // A password the engine refused fails the command, though the counts still run.
    int status = 0;
    if (passwords != nullptr) {
        for (const auto& password : passwords->Passwords()) {
            if (password.get() == login) {
                continue;
            }
            if (const Result code = engine_.AddPassword(password->View()); code != code::Ok) {
                status = Error("password", code);
            }
        }
    }
    DatabaseHandle database = DatabaseHandle::Null;
    if (const Result code =
            OpenNamedDatabase(engine_, name, user_name, login != nullptr ? login->View() : "", &database);
        code != code::Ok) {
        status = Error(name, code);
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
