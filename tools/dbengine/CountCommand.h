#pragma once

#include "PasswordReader.h"
#include "engine/Engine.h"
#include "engine/TableAccess.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbengine {

// "count": opens each table the way the monitor does (read-write, falling back to
// read-only) and prints TABLE<TAB>COUNT, with the exact count, else the plain one,
// else -1. A failure is reported as "dbengine: SUBJECT: " and the text the monitor's
// error box shows for it. Returns 1 when any table failed to open or to count.
class CountCommand {
public:
    using Clock = std::chrono::steady_clock;
    // Waits until `due`; true when the watch is to end instead.
    using Wait = std::function<bool(Clock::time_point due)>;

    CountCommand(engine::Engine& engine, std::ostream& out, std::ostream& err)
        : engine_(engine), out_(out), err_(err) {}

    // Asks for the login password of `user`; null when none was given.
    using LoginPrompt = std::function<std::unique_ptr<PasswordReader::Secret>(const std::string& user)>;

    // `database` is an alias, or a folder when it holds ":", "\" or "/" or is "." or
    // "..". For an alias with "USER NAME", the first of `passwords` is the login's, and
    // without any `ask_login` (when set) asks for it; with neither, the login has no
    // password and the server's client library may find one in its password file.
    int Run(const std::string& database, const std::vector<std::string>& tables,
            const PasswordReader* passwords, const LoginPrompt& ask_login = {});

    // "count --watch": counts every `interval` until `wait` says to end, each round one
    // line of the local time and the tables' counts, tab-separated. Every round opens
    // the database and the tables afresh and closes them before it ends, with the same
    // fallbacks and messages as a single count, so a table that appears later is counted
    // from then on, a folder renamed or replaced under its path is followed, and nothing
    // of the database (a share's mount, say) is held between rounds. A failure of a
    // table or of the database is reported when it begins or its reason changes, and its
    // end as "counted again" or "opened again"; so is a table counted by its plain count
    // (the server's estimate) instead of exactly, with the reason, and its end as
    // "counted exactly again". Returns 0 once told to end, and 1 at once
    // when the engine cannot be started or the database cannot be opened in the first
    // round.
    int Watch(const std::string& database, const std::vector<std::string>& tables,
              const PasswordReader* passwords, const LoginPrompt& ask_login, std::chrono::seconds interval,
              const Wait& wait);

private:
    // The login that an alias with "USER NAME" asks for: its user name and the password
    // read or asked for, kept for every open of the database.
    struct Login {
        std::string user;
        std::unique_ptr<PasswordReader::Secret> asked;
        const PasswordReader::Secret* secret = nullptr;

        std::string_view Password() const { return secret != nullptr ? secret->View() : std::string_view(); }
    };

    // Starts the engine, finds the login and hands the engine the other passwords; false
    // when the engine does not start. A refused password sets `status` to 1.
    bool Begin(const std::string& name, const PasswordReader* passwords, const LoginPrompt& ask_login,
               Login* login, int* status);
    // Opens the database; on failure `database` stays Null and `failure` says why.
    bool Open(const std::string& name, const Login& login, engine::DatabaseHandle* database,
              std::string* failure);
    void End(engine::DatabaseHandle* database);
    // Opens one table, counts it and closes it. Returns false, with the failure in
    // `outcome`, when it does not open or neither count answers.
    bool CountTable(engine::DatabaseHandle database, const std::string& table, engine::CountOutcome* outcome);
    int Error(const std::string& subject, const std::string& text);
    int Error(const std::string& subject, engine::Result code);

    engine::Engine& engine_;
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace dbengine
