#pragma once

#include "PasswordReader.h"
#include "engine/Engine.h"
#include "engine/TableAccess.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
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

    // `database` is an alias, or a folder when it holds ":", "\" or "/". For an alias
    // with "USER NAME", the first of `passwords` is the login's, and without any
    // `ask_login` (when set) asks for it; with neither, the login has no password and
    // the server's client library may find one in its password file.
    int Run(const std::string& database, const std::vector<std::string>& tables,
            const PasswordReader* passwords, const LoginPrompt& ask_login = {});

    // "count --watch": counts every `interval` until `wait` says to end, each round one
    // line of the local time and the tables' counts, tab-separated. Every round opens
    // and counts the tables afresh, with the same fallbacks and messages as a single
    // count, so a table that appears later is counted from then on. A table's failure
    // is reported when it begins or its reason changes, and its return as "counted
    // again". Returns 0 once told to end, and 1 at once when the engine or the database
    // cannot be opened.
    int Watch(const std::string& database, const std::vector<std::string>& tables,
              const PasswordReader* passwords, const LoginPrompt& ask_login, std::chrono::seconds interval,
              const Wait& wait);

private:
    // Starts the engine, hands it the passwords and opens the database; false when the
    // engine does not start. A database that does not open is reported and left Null,
    // and a refused password or a database that does not open sets `status` to 1.
    bool Begin(const std::string& name, const PasswordReader* passwords, const LoginPrompt& ask_login,
               engine::DatabaseHandle* database, int* status);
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
