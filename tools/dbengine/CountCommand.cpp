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
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    if (!engine::OpenTableToCount(engine_, database, table, &cursor, outcome)) {
        return false;
    }
    *outcome = engine::CountTable(engine_, cursor);
    engine_.CloseCursor(&cursor);
    return outcome->Counted();
}

bool CountCommand::Begin(const std::string& name, const PasswordReader* passwords,
                         const LoginPrompt& ask_login, Login* login, int* status) {
    using namespace engine;
    SessionHandle session = SessionHandle::Null;
    if (const Result code = StartSession(engine_, &session); code != code::Ok) {
        Error("start", StartFailureText(engine_, code));
        return false;
    }
    // An alias with "USER NAME" wants a login: its password is the first one read, or
    // the one asked for.
    if (const std::optional<std::string> user = LoginUserName(engine_, name)) {
        login->user = *user;
        if (passwords != nullptr && !passwords->Passwords().empty()) {
            login->secret = passwords->Passwords().front().get();
        } else if (ask_login) {
            login->asked = ask_login(login->user);
            login->secret = login->asked.get();
        }
    }
    // A password the engine refused fails the command, though the counts still run.
    if (passwords != nullptr) {
        for (const auto& password : passwords->Passwords()) {
            if (password.get() == login->secret) {
                continue;
            }
            if (const Result code = engine_.AddPassword(password->View()); code != code::Ok) {
                *status = Error("password", code);
            }
        }
    }
    return true;
}

bool CountCommand::Open(const std::string& name, const Login& login, engine::DatabaseHandle* database,
                        std::string* failure) {
    const engine::Result code =
        engine::OpenNamedDatabase(engine_, name, login.user, login.Password(), database);
    if (code != engine::code::Ok) {
        *failure = engine::FailureText(engine_, code);
        return false;
    }
    return true;
}

void CountCommand::End(engine::DatabaseHandle* database) {
    engine_.CloseDatabase(database);
    engine_.Exit();
}

int CountCommand::Run(const std::string& name, const std::vector<std::string>& tables,
                      const PasswordReader* passwords, const LoginPrompt& ask_login) {
    Login login;
    int status = 0;
    if (!Begin(name, passwords, ask_login, &login, &status)) {
        return 1;
    }
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    if (std::string failure; !Open(name, login, &database, &failure)) {
        status = Error(name, failure);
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
    Login login;
    int status = 0;
    if (!Begin(name, passwords, ask_login, &login, &status)) {
        return 1;
    }
    // A failure is told once, when it starts or changes, and so is its end, and so is a
    // table counted by its plain count instead of exactly: a log of a long watch holds
    // its changes, not a line a round.
    std::string database_failure;
    struct Told {
        bool down = false;
        std::string failure;
        engine::CountMethod method = engine::CountMethod::Exact;
        engine::Result fell_back = engine::code::Ok;
    };
    std::vector<Told> told(tables.size());
    bool first_round = true;
    Schedule schedule(interval, Clock::now());
    do {
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        if (std::string failure; !Open(name, login, &database, &failure)) {
            // Without the database at the start, the name is most likely wrong, and no
            // round could ever count anything.
            if (first_round) {
                Error(name, failure);
                End(&database);
                return 1;
            }
            if (failure != database_failure) {
                Error(name, failure);
                database_failure = failure;
            }
        } else if (!database_failure.empty()) {
            Error(name, "opened again");
            database_failure.clear();
        }
        first_round = false;
        out_ << LocalTime();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            engine::CountOutcome outcome;
            if (database != engine::DatabaseHandle::Null) {
                Told& last = told[i];
                if (!CountTable(database, tables[i], &outcome)) {
                    if (!last.down || outcome.failure != last.failure) {
                        Error(tables[i], outcome.failure);
                    }
                    last = {true, outcome.failure};
                } else {
                    if (last.down || outcome.method != last.method ||
                        (outcome.method == engine::CountMethod::Plain && outcome.code != last.fell_back)) {
                        Error(tables[i], engine::CountedText(outcome.method, outcome.code, last.down));
                    }
                    last = {false, {}, outcome.method, outcome.code};
                }
            }
            out_ << '\t' << outcome.records;
        }
        // Closed before the line goes out, so that once a round is seen nothing of the
        // database is held until the next one.
        engine_.CloseDatabase(&database);
        // Each line reaches a pipe as soon as its round is over.
        out_ << std::endl;
        schedule.Advance(Clock::now());
    } while (!wait(schedule.Due()));
    engine_.Exit();
    return 0;
}

} // namespace dbengine
