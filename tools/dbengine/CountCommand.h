#pragma once

#include "engine/Engine.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace dbengine {

class PasswordReader;

// "count": opens each table the way the monitor does (read-write, falling back to
// read-only) and prints TABLE<TAB>COUNT, with the exact count, else the plain one,
// else -1. A failure is reported as "dbengine: SUBJECT: " and the text the monitor's
// error box shows for it. Returns 1 when any table failed to open.
class CountCommand {
public:
    CountCommand(engine::Engine& engine, std::ostream& out, std::ostream& err)
        : engine_(engine), out_(out), err_(err) {}

    // `database` is an alias, or a folder when it holds ":", "\" or "/".
    int Run(const std::string& database, const std::vector<std::string>& tables,
            const PasswordReader* passwords);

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
