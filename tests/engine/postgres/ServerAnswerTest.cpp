#include "../server/ErrorEntries.h"
#include "ErrorStack.h"
#include "PasswordList.h"
#include "ScriptedPgClient.h"
#include "postgres/PostgresDriver.h"
#include "server/WaitBudget.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pgtest {
namespace {

namespace code = engine::code;

// The driver against a scripted server: a table TakipData of 3 rows, whose answers each
// case spoils in one way.
class ServerAnswerTest : public testing::Test {
protected:
    void SetUp() override {
        client_.answer = [this](const std::string& sql) { return Answer(sql); };
        alias_.name = "Fake";
        alias_.params = {{"SERVER NAME", "db.example"}};
    }

    ScriptedAnswer Answer(const std::string& sql) const {
        if (sql.find("array_position") != std::string::npos) {
            return lookup_;
        }
        if (sql.find("count(*)") != std::string::npos) {
            return exact_;
        }
        return statistics_;
    }

    engine::Result OpenDatabase() {
        driver_ = std::make_unique<engine::PostgresDriver>(
            context_, [this](std::string*) -> const engine::PgClient* { return &client_; });
        return driver_->OpenDatabase(engine::DatabaseRequest{alias_, {}, "operator", "secret"}, &database_);
    }

    engine::Result OpenTable() {
        cursor_.reset();
        return database_->OpenTable(engine::TableRequest{"TakipData.DB", engine::OpenMode::ReadOnly},
                                    &cursor_);
    }

    // Every entry of the failure, one a line.
    std::string Entries() const { return ErrorEntries(errors_); }

    ScriptedAnswer lookup_{
        PGRES_TUPLES_OK, 8, {{"16384", "public", "TakipData", "r", "t", "1", "t", "f"}}, {}, {}};
    ScriptedAnswer exact_{PGRES_TUPLES_OK, 3, {{"public", "TakipData", "3"}}, {}, {}};
    ScriptedAnswer statistics_{PGRES_TUPLES_OK, 6, {{"public", "TakipData", "3", "t", "3", "t"}}, {}, {}};

    ScriptedPgClient client_;
    engine::AliasDescription alias_;
    engine::ErrorStack errors_;
    engine::PasswordList passwords_;
    engine::WaitBudget waits_{std::chrono::milliseconds(0)};
    engine::DriverContext context_{errors_, passwords_, "VornChart", waits_};
    std::unique_ptr<engine::PostgresDriver> driver_;
    std::unique_ptr<engine::DriverDatabase> database_;
    std::unique_ptr<engine::DriverCursor> cursor_;
};

TEST_F(ServerAnswerTest, WellFormedAnswersGiveTheirCounts) {
    ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
    ASSERT_EQ(OpenTable(), code::Ok) << Entries();
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    count = -1;
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    // The ".DB" is the local name's; the server is asked for the table itself.
    for (const std::string& statement : client_.statements) {
        EXPECT_EQ(statement.find("TakipData.DB"), std::string::npos) << statement;
    }
}

// A look-up of the wrong shape fails the open with the reader's code and words; none
// of them may crash or pass for a table.
TEST_F(ServerAnswerTest, AWrongLookUpFailsTheOpen) {
    const std::vector<Cell> good = lookup_.rows.front();
    const auto with = [&](std::size_t column, Cell value) {
        std::vector<Cell> row = good;
        row[column] = std::move(value);
        return row;
    };
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        const char* said;
    };
    const Case cases[] = {
        {"no columns", {PGRES_TUPLES_OK, 0, {{}}, {}, {}}, "0 columns instead of 8"},
        {"one column", {PGRES_TUPLES_OK, 1, {{"16384"}}, {}, {}}, "1 column instead of 8"},
        {"a null oid", {PGRES_TUPLES_OK, 8, {with(0, std::nullopt)}, {}, {}}, "is null"},
        {"a word for an oid", {PGRES_TUPLES_OK, 8, {with(0, "abc")}, {}, {}}, "\"abc\""},
        {"a negative oid", {PGRES_TUPLES_OK, 8, {with(0, "-5")}, {}, {}}, "\"-5\""},
        {"no truth value", {PGRES_TUPLES_OK, 8, {with(4, "yes")}, {}, {}}, "not a truth value"},
        {"a null name", {PGRES_TUPLES_OK, 8, {with(2, std::nullopt)}, {}, {}}, "is null"},
        {"six rows",
         {PGRES_TUPLES_OK, 8, std::vector<std::vector<Cell>>(6, good), {}, {}},
         "more than 5 rows"},
        {"a command's answer", {PGRES_COMMAND_OK, 0, {}, {}, {}}, "something other than rows"},
        {"a copy that never ends", {PGRES_COPY_OUT, 0, {}, {}, {}}, "something other than rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OpenDatabase(), code::Ok);
        lookup_ = c.answer;
        EXPECT_EQ(OpenTable(), code::ServerAnswerInvalid);
        EXPECT_EQ(cursor_, nullptr);
        EXPECT_NE(Entries().find(c.said), std::string::npos) << Entries();
        database_.reset();
        EXPECT_EQ(client_.Open(), 0) << "every connection and result is given back";
    }
}

TEST_F(ServerAnswerTest, AnAnswerLongerThanAskedForIsStoppedAndTheConnectionMadeAnew) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    lookup_.rows.assign(100000, lookup_.rows.front());
    EXPECT_EQ(OpenTable(), code::ServerAnswerInvalid);
    // The rest of that answer is never read: the connection it comes on is left.
    EXPECT_EQ(client_.connections.size(), 2U);
    lookup_.rows.resize(1);
    EXPECT_EQ(OpenTable(), code::Ok) << Entries();
}

TEST_F(ServerAnswerTest, LookUpsNameWhatTheyFound) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    lookup_.rows = {{"16384", "public", "takipdata", "r", "f", "1", "t", "f"},
                    {"16385", "public", "TAKIPDATA", "r", "f", "1", "t", "f"}};
    EXPECT_EQ(OpenTable(), code::AmbiguousTable);
    EXPECT_NE(Entries().find("public.takipdata, public.TAKIPDATA"), std::string::npos) << Entries();

    // One of a later schema of the search path is no rival.
    lookup_.rows[1][5] = "2";
    EXPECT_EQ(OpenTable(), code::Ok) << Entries();

    lookup_.rows.clear();
    EXPECT_EQ(OpenTable(), code::TableNotFound);
}

// The count's number must be a whole number the count can carry; anything else fails
// with what the server sent, never as 0 or a clamped number.
TEST_F(ServerAnswerTest, ACountIsTheServersNumberOrAFailure) {
    struct Case {
        Cell sent;
        engine::Result expected;
        std::int32_t count;
    };
    const Case cases[] = {
        {"0", code::Ok, 0},
        {"2147483647", code::Ok, 2147483647},
        {"2147483648", code::CountTooLarge, -1},
        {"99999999999999999999", code::ServerAnswerInvalid, -1},
        {"-1", code::ServerAnswerInvalid, -1},
        {"-5", code::ServerAnswerInvalid, -1},
        {"abc", code::ServerAnswerInvalid, -1},
        {"", code::ServerAnswerInvalid, -1},
        {"1e9", code::ServerAnswerInvalid, -1},
        {" 7", code::ServerAnswerInvalid, -1},
        {"+7", code::ServerAnswerInvalid, -1},
        {std::nullopt, code::CountSkipped, -1},
    };
    ASSERT_EQ(OpenDatabase(), code::Ok);
    ASSERT_EQ(OpenTable(), code::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.value_or("(null)"));
        exact_.rows = {{"public", "TakipData", c.sent}};
        std::int32_t count = -1;
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), c.expected) << Entries();
        EXPECT_EQ(count, c.count);
        if (c.expected == code::ServerAnswerInvalid) {
            EXPECT_NE(Entries().find("the count of table TakipData"), std::string::npos) << Entries();
        }
    }
}

TEST_F(ServerAnswerTest, ACountOfTheWrongShapeFails) {
    const ScriptedAnswer shapes[] = {
        {PGRES_TUPLES_OK, 3, {{"public", "TakipData", "3"}, {"public", "TakipData", "4"}}, {}, {}},
        {PGRES_TUPLES_OK, 1, {{"3"}}, {}, {}},
        {PGRES_TUPLES_OK, 0, {{}}, {}, {}},
    };
    ASSERT_EQ(OpenDatabase(), code::Ok);
    ASSERT_EQ(OpenTable(), code::Ok);
    for (const ScriptedAnswer& shape : shapes) {
        exact_ = shape;
        std::int32_t count = -1;
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::ServerAnswerInvalid) << Entries();
        EXPECT_EQ(count, -1);
    }
}

TEST_F(ServerAnswerTest, APlainCountTakesOnlyWholeNumbers) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    ASSERT_EQ(OpenTable(), code::Ok);
    std::int32_t count = -1;
    // A planner's estimate in a float's form, as an older statement would give it.
    statistics_.rows = {{"public", "TakipData", "0", "f", "9.999999843067494e+16", "t"}};
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::ServerAnswerInvalid) << Entries();
    statistics_.rows = {{"public", "TakipData", "0", "f", "100000000000000000", "t"}};
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::CountTooLarge) << Entries();
    statistics_.rows = {{"public", "TakipData", "0", "f", "0", "f"}};
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::NoStatistics) << Entries();
    EXPECT_EQ(count, -1);
}

TEST_F(ServerAnswerTest, TheServersWordsAreCleanedAndBounded) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    ASSERT_EQ(OpenTable(), code::Ok);
    std::string flood = "\x1b]0;owned\x07\x1b[2Jpermission denied\x9b"
                        "31m";
    for (int line = 0; line < 1000; ++line) {
        flood += "\nline " + std::to_string(line);
    }
    exact_ = {PGRES_FATAL_ERROR, 0, {}, "42501", flood};
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::ServerRejected);
    const std::string entries = Entries();
    EXPECT_EQ(entries.find_first_of("\x1b\x07\x9b"), std::string::npos) << entries;
    EXPECT_NE(entries.find("permission denied"), std::string::npos) << entries;
    EXPECT_NE(entries.find("more lines of the message left out"), std::string::npos) << entries;
    EXPECT_LE(errors_.Size(), static_cast<int>(engine::ErrorStack::MaxEntries));
}

TEST_F(ServerAnswerTest, TheProgramsNameLeavesTheUsersOwnFirst) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    ASSERT_EQ(client_.connections.size(), 1U);
    // The program's name is a fallback, so that the user's PGAPPNAME wins.
    const std::vector<std::string>& keywords = client_.connections.front();
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), "fallback_application_name"), keywords.end());
    EXPECT_EQ(std::find(keywords.begin(), keywords.end(), "application_name"), keywords.end());
}

} // namespace
} // namespace pgtest
