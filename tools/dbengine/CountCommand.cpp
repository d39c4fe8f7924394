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
                      const PasswordReader* passwords) {
    using namespace engine;
    SessionHandle session = SessionHandle::Null;
    if (const Result code = StartSession(engine_, &session); code != code::Ok) {
        return Error("start", StartFailureText(code));
    }
    // A password the engine refused fails the command, though the counts still run.
    int status = 0;
    if (passwords != nullptr) {
        for (const auto& password : passwords->Passwords()) {
            if (const Result code = engine_.AddPassword(password->View()); code != code::Ok) {
                status = Error("password", code);
            }
        }
    }
    DatabaseHandle database = DatabaseHandle::Null;
    if (const Result code = OpenNamedDatabase(engine_, name, {}, {}, &database); code != code::Ok) {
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
