#pragma once

#include "PasswordReader.h"
#include "engine/Engine.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace dbengine {

// "count": opens each table the way the monitor does (read-write, falling back to
// read-only) and prints TABLE<TAB>COUNT, with the exact count, else the plain one,
// else -1. A failure is reported as "dbengine: SUBJECT: " and the text the monitor's
// error box shows for it. Returns 1 when any table failed to open.
class CountCommand {
public:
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

private:
    // Opens one table, counts it and closes it. Returns false when it does not open.
    bool CountTable(engine::DatabaseHandle database, const std::string& table, std::int32_t* count);
    int Error(const std::string& subject, const std::string& text);
    int Error(const std::string& subject, engine::Result code);

    engine::Engine& engine_;
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace dbengine
