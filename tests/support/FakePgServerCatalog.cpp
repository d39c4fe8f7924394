#include "FakePgServerCatalog.h"

#include <algorithm>
#include <cctype>

namespace fakepg {

namespace {

// The first table's object number; the others follow it.
constexpr int FirstOid = 16384;

bool Holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Asked Classify(const std::string& sql) {
    if (Holds(sql, "count(*)")) {
        return Asked::Count;
    }
    if (Holds(sql, "pg_stat_get_live_tuples")) {
        return Asked::Statistics;
    }
    if (Holds(sql, "pg_class") && Holds(sql, "relkind IN")) {
        return Asked::LookUp;
    }
    if (Holds(sql, "set_config(")) {
        return Asked::Settings;
    }
    return Asked::Other;
}

std::vector<std::string> FakePgServerCatalog::LookUpColumns() {
    return {"oid", "nspname", "relname", "relkind", "match", "rank", "may_select", "has_parts"};
}

std::vector<std::string> FakePgServerCatalog::StatisticsColumns() {
    return {"nspname", "relname", "live", "counted", "estimate", "estimated"};
}

std::vector<std::string> FakePgServerCatalog::CountColumns() {
    return {"nspname", "relname", "count"};
}

Row FakePgServerCatalog::LookUpRow(const std::string& oid, const std::string& name) {
    return {oid, "public", name, "r", "0", "1", "t", "f"};
}

Row FakePgServerCatalog::StatisticsRow(const std::string& name, const Cell& rows) {
    return {"public", name, rows, "t", rows, "t"};
}

Row FakePgServerCatalog::CountRow(const std::string& name, const Cell& rows) {
    return {"public", name, rows};
}

const FakePgServerCatalog::Table* FakePgServerCatalog::Named(const Statement& statement, bool by_oid,
                                                             std::string* oid) const {
    const std::size_t parameter = by_oid ? 0 : 1;
    if (statement.parameters.size() <= parameter || !statement.parameters[parameter]) {
        return nullptr;
    }
    const std::string& wanted = *statement.parameters[parameter];
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        *oid = std::to_string(FirstOid + static_cast<int>(i));
        if (by_oid ? wanted == *oid : Folded(wanted) == Folded(tables_[i].name)) {
            return &tables_[i];
        }
    }
    return nullptr;
}

Reply FakePgServerCatalog::Answer(const Statement& statement) const {
    std::string oid;
    switch (Classify(statement.sql)) {
    case Asked::LookUp: {
        const Table* table = Named(statement, false, &oid);
        return Reply::Rows(LookUpColumns(),
                           table ? std::vector<Row>{LookUpRow(oid, table->name)} : std::vector<Row>{});
    }
    case Asked::Statistics: {
        const Table* table = Named(statement, true, &oid);
        return Reply::Rows(StatisticsColumns(),
                           table ? std::vector<Row>{StatisticsRow(table->name, std::to_string(table->rows))}
                                 : std::vector<Row>{});
    }
    case Asked::Count: {
        const Table* table = Named(statement, true, &oid);
        return Reply::Rows(CountColumns(),
                           table ? std::vector<Row>{CountRow(table->name, std::to_string(table->rows))}
                                 : std::vector<Row>{});
    }
    case Asked::Settings: {
        // set_config gives the value it set; which values they were matters to no test.
        Row values;
        for (std::size_t at = statement.sql.find("set_config("); at != std::string::npos;
             at = statement.sql.find("set_config(", at + 1)) {
            values.emplace_back("on");
        }
        return Reply::Rows(std::vector<std::string>(values.size(), "set_config"), {values});
    }
    case Asked::Other:
        break;
    }
    // A setting or a transaction's start or end: its first word is its tag.
    const std::size_t start = statement.sql.find_first_not_of(" \t\n");
    const std::string word =
        start == std::string::npos
            ? "SELECT"
            : statement.sql.substr(start, statement.sql.find_first_of(" \t\n;", start) - start);
    return Reply::Command(Folded(word) == "select" ? "SELECT 0" : word);
}

} // namespace fakepg
