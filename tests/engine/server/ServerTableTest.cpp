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

std::string DriverName(const testing::TestParamInfo<Scripted>& info) {
    return info.param == Scripted::PostgreSql ? std::string("PostgreSql") : std::string("Odbc");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverDeadlineTest, testing::Values(Scripted::PostgreSql, Scripted::Odbc),
                         DriverName);

// The same drivers when the password is changed or the role dropped on the server while
// a program counts: the connection breaks, and the server refuses the login that makes it
// again.
class DriverLoginTest : public DriverDeadlineTest {
protected:
    // The connection breaks under the next statement.
    void Break() {
        if (GetParam() == Scripted::PostgreSql) {
            client_.answer = [inner = client_.answer,
                              once = std::make_shared<bool>(true)](const std::string& sql) {
                if (std::exchange(*once, false)) {
                    return pgtest::ScriptedAnswer{
                        PGRES_FATAL_ERROR, 0, {}, "", "server closed the connection unexpectedly", true};
                }
                return inner(sql);
            };
        } else {
#ifdef VORN_WITH_ODBC
            odbctest::ScriptedOdbc::FailNext("08S01");
#endif
        }
    }

    // From now on the server refuses the login.
    void Refuse() {
        if (GetParam() == Scripted::PostgreSql) {
            client_.refusal =
                pgtest::ScriptedRefusal{"28P01", "password authentication failed for user \"operator\""};
        } else {
#ifdef VORN_WITH_ODBC
            odbctest::ScriptedOdbc::RefuseConnections(
                "28000", "[ma-3.1.15]Access denied for user 'operator'@'localhost' (using password: YES)",
                1000);
#endif
        }
    }

    // The logins tried so far.
    int Attempts() const {
#ifdef VORN_WITH_ODBC
        if (GetParam() == Scripted::Odbc) {
            return odbctest::ScriptedOdbc::Connections();
        }
#endif
        return static_cast<int>(client_.connections.size());
    }

    engine::Result Reopen(std::string_view password, std::unique_ptr<engine::DriverDatabase>* database) {
        return driver_->OpenDatabase(engine::DatabaseRequest{alias_, {}, "operator", password}, database);
    }
};

// A refused login is tried once, and not again with the same password until its pause
// has passed: every count meanwhile, and every database opened anew for the same alias
// and user (as a watch's rounds open theirs), fails at once with the same words. Another
// password is tried at once.
TEST_P(DriverLoginTest, ARefusedLoginIsNotTriedAgainForAWhile) {
    Break();
    Refuse();
    const int before = Attempts();
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::LoginRefused) << Entries();
    EXPECT_EQ(Attempts(), before + 1);
    const std::string said = Entries();
    EXPECT_NE(
        said.find(GetParam() == Scripted::PostgreSql ? "password authentication failed" : "Access denied"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("tried again only after a pause"), std::string::npos) << said;
    // libpq's SQLSTATE and the server's source location, asked for to tell a refusal, are
    // not shown.
    EXPECT_EQ(said.find("28P01"), std::string::npos) << said;
    EXPECT_EQ(said.find("LOCATION"), std::string::npos) << said;
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::LoginRefused);
        EXPECT_EQ(Entries(), said);
        EXPECT_EQ(cursor_->GetRecordCount(&count), code::LoginRefused);
        EXPECT_EQ(Entries(), said);
    }
    std::unique_ptr<engine::DriverDatabase> again;
    EXPECT_EQ(Reopen("secret", &again), code::LoginRefused);
    EXPECT_EQ(Entries(), said);
    EXPECT_EQ(Attempts(), before + 1);

    EXPECT_EQ(Reopen("another secret", &again), code::LoginRefused) << Entries();
    EXPECT_EQ(Attempts(), before + 2);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverLoginTest, testing::Values(Scripted::PostgreSql, Scripted::Odbc),
                         DriverName);

} // namespace
