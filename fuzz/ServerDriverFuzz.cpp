#include "Driver.h"
#include "ErrorStack.h"
#include "FuzzChecks.h"
#include "PasswordList.h"
#include "ScriptedPgClient.h"
#include "postgres/PgDriver.h"
#include "work/WaitBudget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using fuzzcheck::Bytes;
using fuzzcheck::Require;
using fuzzcheck::RequireCleanStack;
using pgtest::ScriptedAnswer;

// What a healthy server holding table TakipData of 3 rows answers to each of the
// driver's statements, told apart by what they ask the catalogue.
ScriptedAnswer Healthy(const std::string& sql) {
    const auto holds = [&](const char* part) { return sql.find(part) != std::string::npos; };
    if (holds("count(*)")) {
        return {PGRES_TUPLES_OK, 3, {{"public", "TakipData", "3"}}, {}, {}};
    }
    if (holds("pg_stat_get_live_tuples")) {
        return {PGRES_TUPLES_OK, 6, {{"public", "TakipData", "3", "t", "3", "t"}}, {}, {}};
    }
    if (holds("relkind IN")) {
        return {PGRES_TUPLES_OK, 8, {{"16384", "public", "TakipData", "r", "t", "1", "t", "f"}}, {}, {}};
    }
    ScriptedAnswer settings{PGRES_TUPLES_OK, 0, {{}}, {}, {}};
    for (std::size_t at = sql.find("set_config("); at != std::string::npos;
         at = sql.find("set_config(", at + 1)) {
        ++settings.columns;
        settings.rows.front().emplace_back("on");
    }
    return settings;
}

// The next statement's answer as the fuzzer writes it: the healthy one, rows of any
// shape, a refusal with one of the states the driver tells apart, or another status.
ScriptedAnswer Scripted(Bytes& bytes, const std::string& sql) {
    static constexpr const char* States[] = {"42P01", "57014", "08006", "57P01", "XX000", ""};
    static constexpr ExecStatusType Others[] = {PGRES_COMMAND_OK, PGRES_EMPTY_QUERY, PGRES_NONFATAL_ERROR,
                                                PGRES_BAD_RESPONSE};
    const unsigned kind = bytes.Next();
    switch (kind % 4) {
    case 0:
        return Healthy(sql);
    case 1: {
        ScriptedAnswer answer;
        answer.columns = static_cast<int>(bytes.Next() % 10);
        const unsigned rows = bytes.Next() % 4;
        for (unsigned row = 0; row < rows; ++row) {
            answer.rows.emplace_back();
            for (int column = 0; column < answer.columns; ++column) {
                const unsigned mark = bytes.Next();
                answer.rows.back().push_back((mark & 0x80U) != 0 ? pgtest::Cell()
                                                                 : pgtest::Cell(bytes.Take(mark)));
            }
        }
        return answer;
    }
    case 2:
        return {PGRES_FATAL_ERROR, 0, {}, States[bytes.Next() % 6], bytes.Short(200)};
    default:
        return {Others[(kind >> 2) % 4], 0, {}, {}, bytes.Short(200)};
    }
}

} // namespace

// Drives the PostgreSQL driver through a database's open, a table's open and its counts
// against a libpq that answers each statement as the fuzzer's bytes say (ScriptedPgClient,
// which behaves as libpq does towards its caller), and as a healthy server once they run
// out. Besides the sanitizers' checks it holds the driver to its promises: a failure
// leaves nothing open and an error stack that is bounded and safe to show; a count is
// never negative; and every connection and result that libpq handed out is given back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const unsigned settings = bytes.Next();
    pgtest::ScriptedPgClient client;
    client.answer = [&bytes](const std::string& sql) { return Scripted(bytes, sql); };
    {
        engine::AliasDescription alias;
        alias.name = "Fuzz";
        alias.params = {{"SERVER NAME", "db.example"}};
        if ((settings & 1U) != 0) {
            alias.params.emplace_back("EXACT COUNT LIMIT", "0");
        }
        if ((settings & 2U) != 0) {
            alias.params.emplace_back("SCHEMA NAME", "public");
        }
        engine::ErrorStack errors;
        engine::PasswordList passwords;
        engine::WaitBudget waits{std::chrono::milliseconds(0)};
        const engine::DriverContext context{errors, passwords, "server_driver_fuzz", {waits}};
        engine::PgDriver driver(context, [&client](std::string*) { return &client.Library(); });
        std::unique_ptr<engine::DriverDatabase> database;
        if (driver.OpenDatabase(engine::DatabaseRequest{alias, {}, "operator", "secret"}, &database) !=
            engine::code::Ok) {
            Require(database == nullptr);
            RequireCleanStack(errors);
            return 0;
        }
        std::unique_ptr<engine::DriverCursor> cursor;
        if (database->OpenTable(engine::TableRequest{"TakipData.DB", engine::OpenMode::ReadOnly}, &cursor) !=
            engine::code::Ok) {
            Require(cursor == nullptr);
            RequireCleanStack(errors);
        } else {
            for (int round = 0; round < 3; ++round) {
                std::int32_t count = -1;
                const engine::Result exact = cursor->GetExactRecordCount(&count);
                Require(exact == engine::code::Ok ? count >= 0 : count == -1);
                if (exact != engine::code::Ok) {
                    RequireCleanStack(errors);
                }
                count = -1;
                const engine::Result plain = cursor->GetRecordCount(&count);
                Require(plain == engine::code::Ok ? count >= 0 : count == -1);
                if (plain != engine::code::Ok) {
                    RequireCleanStack(errors);
                }
            }
        }
    }
    Require(client.Open() == 0);
    return 0;
}
