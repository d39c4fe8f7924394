#include "../postgres/ScriptedPgClient.h"
#include "DriverTest.h"
#include "FakeSource.h"
#include "postgres/PgDriver.h"
#include "server/AliasParameters.h"
#include "server/ServerDatabase.h"
#include "server/ServerLimits.h"
#include "work/DatabaseWorker.h"
#include "work/WaitBudget.h"
#ifdef VORN_WITH_ODBC
#include "../odbc/ScriptedOdbc.h"
#include "odbc/OdbcDriver.h"
#endif

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace code = engine::code;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using servertest::FakeSource;

constexpr std::chrono::milliseconds Timeout{1000};

std::chrono::milliseconds Of(double share) {
    return std::chrono::milliseconds(static_cast<long>(share * static_cast<double>(Timeout.count())));
}

// The one server table over a fake source, with the callers of the three programs: one
// that counts once and waits each count's deadline, the window's tick, and a round.
class ServerTableTest : public testing::Test {
protected:
    enum class Caller { Once, Tick };

    void Open(FakeSource::Script script, Caller caller = Caller::Once) {
        cursor_.reset();
        database_.reset();
        waits_ = caller == Caller::Once ? engine::WaitBudget() : engine::WaitBudget(250ms);
        again_ = caller == Caller::Once ? 0ms : 1500ms;
        alias_.params = {{"COUNT TIMEOUT", std::to_string(Timeout.count())}};
        engine::AliasParameters parameters(alias_, errors_);
        ASSERT_EQ(engine::ServerLimits::Read(parameters, &limits_), code::Ok);
        auto source = std::make_unique<FakeSource>(std::move(script));
        source_ = source.get();
        ASSERT_EQ(engine::ServerDatabase::Open(context_, limits_, std::move(source), &database_), code::Ok);
        ASSERT_EQ(database_->OpenTable({"TakipData.DB", engine::OpenMode::ReadOnly}, &cursor_), code::Ok);
    }

    engine::Result Count(bool exact, std::int32_t* count) {
        *count = -1;
        return exact ? cursor_->GetExactRecordCount(count) : cursor_->GetRecordCount(count);
    }

    std::string Entries() const { return ErrorEntries(errors_, "|"); }

    void TearDown() override {
        cursor_.reset();
        database_.reset();
    }

    engine::AliasDescription alias_{"Fake", {}};
    engine::ErrorStack errors_;
    engine::PasswordList passwords_;
    engine::WaitBudget waits_;
    std::chrono::milliseconds again_{0};
    engine::DriverContext context_{errors_, passwords_, "VornChart", {waits_, nullptr, 0ms}};
    engine::ServerLimits limits_;
    FakeSource* source_ = nullptr;
    std::unique_ptr<engine::DriverDatabase> database_;
    std::unique_ptr<engine::DriverCursor> cursor_;
};

// A count's statements share its deadline, COUNT TIMEOUT: each takes what the ones
// before left, so that however many it makes, its caller hears of it in time; one cut
// short by the deadline fails the count with ServerTimeout, never with a later answer.
TEST_F(ServerTableTest, ACountsStatementsTakeWhatIsLeftOfItsDeadline) {
    struct Case {
        double statement; // of COUNT TIMEOUT
        int statements;
        engine::Result expected;
    };
    const Case cases[] = {
        {0.3, 1, code::Ok},
        {0.3, 2, code::Ok},
        {0.6, 1, code::Ok},
        {0.6, 2, code::ServerTimeout},
        {1.2, 1, code::ServerTimeout},
        {1.2, 2, code::ServerTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.statement) + " x " + std::to_string(c.statements));
        FakeSource::Script script;
        script.statement = Of(c.statement);
        script.statements = c.statements;
        Open(script);
        const Clock::time_point start = Clock::now();
        std::int32_t count = -1;
        EXPECT_EQ(Count(true, &count), c.expected) << Entries();
        EXPECT_EQ(count, c.expected == code::Ok ? 3 : -1);
        // Not held past the deadline, whatever the statements would have taken.
        EXPECT_LT(Clock::now() - start, Timeout + 2s);
        EXPECT_EQ(source_->runs, 1);
    }
}

// A server that goes on past the deadline (a frozen one cancels nothing): the tick stops
// waiting at its budget, a count of the same table meanwhile fails at once naming the one
// it waits for, and the answer, when it comes, is the next tick's without asking again.
TEST_F(ServerTableTest, ALateAnswerIsTheNextTicksAndNothingQueuesBehindIt) {
    FakeSource::Script script;
    script.statement = 400ms;
    script.frozen = true;
    Open(script, Caller::Tick);
    std::int32_t count = -1;
    EXPECT_EQ(Count(true, &count), code::ServerBusy) << Entries();
    EXPECT_EQ(Count(false, &count), code::ServerBusy) << Entries();
    EXPECT_NE(Entries().find("waiting for the answer to the exact count of TakipData"), std::string::npos)
        << Entries();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Count(true, &count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(source_->runs, 1);
}

// What every driver's count comes to, and what it says when it fails, through the one
// table's rules: the 32-bit limit, the skipped count, the name followed, the connection
// made again.
TEST_F(ServerTableTest, OutcomesAndTheirWordsAreTheTablesOwn) {
    using Failures = std::deque<engine::Result>;
    struct Case {
        const char* what;
        std::int64_t rows;
        bool skipped;
        Failures failures;
        engine::Result follow;
        engine::Result exact; // and its entries
        const char* said;
        int runs;
        int follows;
    };
    const Case cases[] = {
        {"a count", 3, false, {}, code::Ok, code::Ok, "", 1, 0},
        {"the largest count", INT32_MAX, false, {}, code::Ok, code::Ok, "", 1, 0},
        {"past 32 bits",
         2147483648,
         false,
         {},
         code::Ok,
         code::CountTooLarge,
         "TakipData.DB|the server counts 2147483648 rows|",
         1,
         0},
        {"above the limit",
         3,
         true,
         {},
         code::Ok,
         code::CountSkipped,
         "TakipData.DB|more than 10000 rows|",
         1,
         0},
        {"renamed", 3, false, {code::TableGone}, code::Ok, code::Ok, "", 2, 1},
        {"renamed while counted",
         3,
         false,
         {code::TableGone, code::TableGone},
         code::Ok,
         code::TableGone,
         "TakipData.DB|changed while it was being counted|",
         2,
         1},
        {"dropped",
         3,
         false,
         {code::TableGone},
         code::TableNotFound,
         code::TableGone,
         "TakipData.DB|no longer in the database|",
         1,
         1},
        {"lost while following",
         3,
         false,
         {code::TableGone},
         code::ServerLost,
         code::ServerLost,
         "followed|",
         1,
         1},
        {"connection lost", 3, false, {code::ServerLost}, code::Ok, code::Ok, "", 2, 0},
        {"connection lost again",
         3,
         false,
         {code::ServerLost, code::ServerLost},
         code::Ok,
         code::ServerLost,
         "scripted|",
         2,
         0},
        {"refused", 3, false, {code::ServerRejected}, code::Ok, code::ServerRejected, "scripted|", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource::Script script;
        script.rows = c.rows;
        script.skipped = c.skipped;
        script.failures = c.failures;
        script.follow = c.follow;
        Open(script);
        std::int32_t count = -1;
        EXPECT_EQ(Count(true, &count), c.exact) << Entries();
        EXPECT_EQ(count, c.exact == code::Ok ? c.rows : -1);
        if (c.exact != code::Ok) {
            EXPECT_EQ(Entries(), c.said);
        }
        EXPECT_EQ(source_->runs, c.runs);
        EXPECT_EQ(source_->follows, c.follows);
    }
    // The plain count is never skipped.
    FakeSource::Script skipped;
    skipped.skipped = true;
    Open(skipped);
    std::int32_t count = -1;
    EXPECT_EQ(Count(false, &count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
}

// The drivers themselves, against their scripted libraries, through the same table: a
// statement of the count's is cut short where the deadline falls, by the server's own
// statement timeout (PostgreSQL, 57014) or by the cancel of a statement that runs past it
// (ODBC, HY008).
enum class Scripted { PostgreSql, Odbc };

class DriverDeadlineTest : public DriverTest, public testing::WithParamInterface<Scripted> {
protected:
    void SetUp() override {
        alias_.name = "Scripted";
        if (GetParam() == Scripted::PostgreSql) {
            alias_.params = {{"SERVER NAME", "db.example"},
                             {"COUNT TIMEOUT", std::to_string(Timeout.count())}};
            // A partitioned table: its exact count asks for its parts' statistics first.
            client_.answer = [](const std::string& sql) -> pgtest::ScriptedAnswer {
                if (sql.find("set_config") != std::string::npos) {
                    return {PGRES_TUPLES_OK, 4, {{"on", "on", "100", "off"}}, {}, {}};
                }
                if (sql.find("array_position") != std::string::npos) {
                    return {PGRES_TUPLES_OK,
                            8,
                            {{"16384", "public", "TakipData", "p", "0", "1", "t", "t"}},
                            {},
                            {}};
                }
                if (sql.find("count(*)") != std::string::npos) {
                    return {PGRES_TUPLES_OK, 3, {{"public", "TakipData", "3"}}, {}, {}};
                }
                return {PGRES_TUPLES_OK, 6, {{"public", "TakipData", "3", "t", "3", "t"}}, {}, {}};
            };
            ASSERT_EQ(OpenWith(std::make_unique<engine::PgDriver>(
                          context_, [this](std::string*) { return &client_.Library(); })),
                      code::Ok)
                << Entries();
        } else {
#ifdef VORN_WITH_ODBC
            odbctest::ScriptedOdbc::Reset();
            alias_.params = {{"ODBC DSN", "fake"}, { "COUNT TIMEOUT", std::to_string(Timeout.count()) }};
            ASSERT_EQ(
                OpenWith(std::make_unique<engine::OdbcDriver>(context_,
                                                              [](std::string*) -> const engine::OdbcLibrary* {
                                                                  return &odbctest::ScriptedOdbc::Library();
                                                              })),
                code::Ok)
                << Entries();
#else
            GTEST_SKIP() << "built without the ODBC driver";
#endif
        }
        ASSERT_EQ(OpenTable(), code::Ok) << Entries();
    }

    // Every statement from now on takes `time`.
    void Statements(std::chrono::milliseconds time) {
        if (GetParam() == Scripted::PostgreSql) {
            client_.delay = [time](const std::string&) { return time; };
        } else {
#ifdef VORN_WITH_ODBC
            odbctest::ScriptedOdbc::SetDelay(time);
#endif
        }
    }

    pgtest::ScriptedPgClient client_;
};

// One statement: the plain count; two: the exact count of a table just opened, which asks
// for an estimate first.
TEST_P(DriverDeadlineTest, ACountsStatementsTakeWhatIsLeftOfItsDeadline) {
    struct Case {
        double statement;
        bool exact;
        engine::Result expected;
    };
    for (const Case c : {Case{0.3, true, code::Ok}, Case{0.6, false, code::Ok},
                         Case{0.6, true, code::ServerTimeout}, Case{1.2, false, code::ServerTimeout}}) {
        SCOPED_TRACE(std::to_string(c.statement) + (c.exact ? " exact" : " plain"));
        Statements(0ms);
        ASSERT_EQ(OpenTable(), code::Ok) << Entries();
        Statements(Of(c.statement));
        std::int32_t count = -1;
        const Clock::time_point start = Clock::now();
        const engine::Result result =
            c.exact ? cursor_->GetExactRecordCount(&count) : cursor_->GetRecordCount(&count);
        EXPECT_EQ(result, c.expected) << Entries();
        EXPECT_EQ(count, c.expected == code::Ok ? 3 : -1);
        EXPECT_LT(Clock::now() - start, Timeout + 2s);
    }
    Statements(0ms);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverDeadlineTest, testing::Values(Scripted::PostgreSql, Scripted::Odbc),
                         [](const testing::TestParamInfo<Scripted>& info) {
                             return info.param == Scripted::PostgreSql ? std::string("PostgreSql")
                                                                       : std::string("Odbc");
                         });

} // namespace
