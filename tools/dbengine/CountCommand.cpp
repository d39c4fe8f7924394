#include "CountCommand.h"

#include "PasswordReader.h"
#include "Schedule.h"
#include "engine/FailureText.h"
#include "engine/TableAccess.h"

#include <ctime>
#include <ostream>

namespace dbengine {

namespace {

// The local time to the second, as in 2026-12-22T07:30:00.
std::string LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
}

} // namespace

int CountCommand::Error(const std::string& subject, const std::string& text) {
    err_ << "dbengine: " << subject << ": " << text << '\n';
    return 1;
}

int CountCommand::Error(const std::string& subject, engine::Result code) {
    return Error(subject, engine::FailureText(engine_, code));
}

bool CountCommand::CountTable(engine::DatabaseHandle database, const std::string& table,
                              engine::CountOutcome* outcome) {
    using namespace engine;
    OpenTableArgs args;
    args.database = database;
    args.table_name = table;
    CursorHandle cursor = CursorHandle::Null;
    if (const Result code = OpenTableOrReadOnly(engine_, args, &cursor); code != code::Ok) {
        outcome->code = code;
        outcome->failure = FailureText(engine_, code);
        return false;
    }
    *outcome = engine::CountTable(engine_, cursor);
    engine_.CloseCursor(&cursor);
    return outcome->Counted();
}

bool CountCommand::Begin(const std::string& name, const PasswordReader* passwords,
                         const LoginPrompt& ask_login, engine::DatabaseHandle* database, int* status) {
    using namespace engine;
    SessionHandle session = SessionHandle::Null;
    if (const Result code = StartSession(engine_, &session); code != code::Ok) {
        Error("start", StartFailureText(code));
        return false;
    }
    // An alias with "USER NAME" wants a login: its password is the first one read, or
    // the one asked for.
    std::string user_name;
    std::unique_ptr<PasswordReader::Secret> asked;
    const PasswordReader::Secret* login = nullptr;
    if (const std::optional<std::string> user = LoginUserName(engine_, name)) {
        user_name = *user;
        if (passwords != nullptr && !passwords->Passwords().empty()) {
            login = passwords->Passwords().front().get();
        } else if (ask_login) {
            asked = ask_login(user_name);
            login = asked.get();
        }
    }
    // A password the engine refused fails the command, though the counts still run.
    if (passwords != nullptr) {
        for (const auto& password : passwords->Passwords()) {
            if (password.get() == login) {
                continue;
            }
            if (const Result code = engine_.AddPassword(password->View()); code != code::Ok) {
                *status = Error("password", code);
            }
        }
    }
    if (const Result code =
            OpenNamedDatabase(engine_, name, user_name, login != nullptr ? login->View() : "", database);
        code != code::Ok) {
        *status = Error(name, code);
    }
    return true;
}

void CountCommand::End(engine::DatabaseHandle* database) {
    engine_.CloseDatabase(database);
    engine_.Exit();
}

int CountCommand::Run(const std::string& name, const std::vector<std::string>& tables,
                      const PasswordReader* passwords, const LoginPrompt& ask_login) {
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    int status = 0;
    if (!Begin(name, passwords, ask_login, &database, &status)) {
        return 1;
    }
    for (const std::string& table : tables) {
        engine::CountOutcome outcome;
        if (database != engine::DatabaseHandle::Null && !CountTable(database, table, &outcome)) {
            status = Error(table, outcome.failure);
        }
        out_ << table << '\t' << outcome.records << '\n';
    }
    End(&database);
    return status;
}

int CountCommand::Watch(const std::string& name, const std::vector<std::string>& tables,
                        const PasswordReader* passwords, const LoginPrompt& ask_login,
                        std::chrono::seconds interval, const Wait& wait) {
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    int status = 0;
    if (!Begin(name, passwords, ask_login, &database, &status)) {
        return 1;
    }
    // The database is opened once, as the monitor opens it; without it no round could
    // ever count anything.
    if (database == engine::DatabaseHandle::Null) {
        End(&database);
        return 1;
    }
    // A table's failure is told once, when it starts or changes, and so is its return:
    // a log of a long watch holds its changes, not a line a round.
    std::vector<std::string> failures(tables.size());
    Schedule schedule(interval, Clock::now());
    do {
        out_ << LocalTime();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            engine::CountOutcome outcome;
            const bool counted = CountTable(database, tables[i], &outcome);
            out_ << '\t' << outcome.records;
            const std::string failure = counted ? std::string() : outcome.failure;
            if (failure != failures[i]) {
                Error(tables[i], counted ? std::string("counted again") : failure);
                failures[i] = failure;
            }
        }
        // Each line reaches a pipe as soon as its round is over.
        out_ << std::endl;
        schedule.Advance(Clock::now());
    } while (!wait(schedule.Due()));
    End(&database);
    return 0;
}

} // namespace dbengine
