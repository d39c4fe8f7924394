#pragma once

#include "FakePgServerScenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fakepg {

// The statements the server driver sends, told apart by what they ask the catalogue.
enum class Asked {
    LookUp,     // where a table is: one row a matching table
    Statistics, // what the server's statistics say of a table
    Count,      // the exact count of a table
    Settings,   // the settings of a transaction, by set_config: a row of their new values
    Other,      // anything else; answered as a bare command
};

Asked Classify(const std::string& sql);

// A healthy database on the fake server: the tables it holds in schema "public", each
// with its number of rows, answered as a real server answers the driver's statements.
// A scenario answers from it whatever it does not spoil.
class FakePgServerCatalog {
public:
    struct Table {
        std::string name;
        std::int64_t rows = 0;
    };

    explicit FakePgServerCatalog(std::vector<Table> tables) : tables_(std::move(tables)) {}

    Reply Answer(const Statement& statement) const;

    // The shapes of the answers, for scenarios that send them wrong.
    static std::vector<std::string> LookUpColumns();
    static std::vector<std::string> StatisticsColumns();
    static std::vector<std::string> CountColumns();
    // A row of each, for table `name` with object number `oid` and `rows` as its counts.
    static Row LookUpRow(const std::string& oid, const std::string& name);
    static Row StatisticsRow(const std::string& name, const Cell& rows);
    static Row CountRow(const std::string& name, const Cell& rows);

private:
    // The table a look-up names (its second parameter), or the table whose object number
    // a statistics or count statement names (its first).
    const Table* Named(const Statement& statement, bool by_oid, std::string* oid) const;

    std::vector<Table> tables_;
};

} // namespace fakepg
