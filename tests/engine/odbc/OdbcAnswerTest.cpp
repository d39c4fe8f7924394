#include "../server/DriverTest.h"
#include "ScriptedOdbc.h"
#include "odbc/OdbcDriver.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace odbctest {
namespace {

namespace code = engine::code;
using Reply = ScriptedOdbc::Reply;

// The driver against the scripted driver manager: a table TakipData of 3 rows, whose
// answers each case spoils in one way.
class OdbcAnswerTest : public DriverTest {
protected:
    void SetUp() override {
        ScriptedOdbc::Reset();
        alias_.name = "Fake";
        alias_.params = {{"ODBC DSN", "fake"}};
    }

    engine::Result OpenDatabase() {
        return OpenWith(std::make_unique<engine::OdbcDriver>(
            context_, [](std::string*) -> const engine::OdbcLibrary* { return &ScriptedOdbc::Library(); }));
    }

    void Open() {
        ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
        ASSERT_EQ(OpenTable(), code::Ok) << Entries();
    }
};

TEST_F(OdbcAnswerTest, WellFormedAnswersGiveTheirCounts) {
    Open();
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    count = -1;
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ScriptedOdbc::Statements().back(), "SELECT COUNT(*) FROM `db`.`TakipData`");
}

struct CountCase {
    const char* what;
    Reply reply;
    engine::Result expected;
};

// Whatever the count's answer holds, the exact count is that number or a failure that
// says what was wrong; it never passes for a count.
TEST_F(OdbcAnswerTest, AnExactCountOfTheWrongShapeFails) {
    const std::string long_digits(600, '7');
    const CountCase cases[] = {
        {"negative", {1, {{"-1"}}}, code::ServerAnswerInvalid},
        {"not a number", {1, {{"abc"}}}, code::ServerAnswerInvalid},
        {"empty", {1, {{""}}}, code::ServerAnswerInvalid},
        {"exponent", {1, {{"1e9"}}}, code::ServerAnswerInvalid},
        {"past 64 bits", {1, {{"99999999999999999999"}}}, code::ServerAnswerInvalid},
        {"null", {1, {{std::nullopt}}}, code::ServerAnswerInvalid},
        {"no row", {1, {}}, code::ServerAnswerInvalid},
        {"two rows", {1, {{"3"}, {"4"}}}, code::ServerAnswerInvalid},
        {"no column", {0, {{}}}, code::ServerAnswerInvalid},
        {"a cell longer than any number", {1, {{long_digits}}}, code::ServerAnswerInvalid},
        {"past 32 bits", {1, {{"3000000000"}}}, code::CountTooLarge},
        {"terminal control", {1, {{"\x1b]0;owned\x07\x1b[2J3"}}}, code::ServerAnswerInvalid},
    };
    Open();
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedOdbc::Count() = c.reply;
        std::int32_t count = -1;
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), c.expected) << Entries();
        EXPECT_EQ(count, -1);
        EXPECT_EQ(Entries().find('\x1b'), std::string::npos) << Entries();
        EXPECT_EQ(Entries().find('\x07'), std::string::npos) << Entries();
    }
}

// The plain count is the statistics' table row, else the largest unique index's
// cardinality; one of the wrong shape fails, and none at all is NoEstimate.
TEST_F(OdbcAnswerTest, APlainCountOfTheWrongShapeFails) {
    const auto row = [](std::optional<std::string> non_unique, std::string type,
                        std::optional<std::string> cardinality) {
        return std::vector<std::optional<std::string>>{
            "db", std::nullopt, "TakipData", non_unique,  std::nullopt, "i",         type,
            "1",  "id",         "A",         cardinality, std::nullopt, std::nullopt};
    };
    Reply many{13, {}};
    many.rows.assign(1001, row("0", "3", "3"));
    const CountCase cases[] = {
        {"table row", {13, {row("1", "3", "9"), row(std::nullopt, "0", "5")}}, code::Ok},
        {"not a number", {13, {row("0", "3", "abc")}}, code::ServerAnswerInvalid},
        {"past 32 bits", {13, {row("0", "3", "5000000000")}}, code::CountTooLarge},
        {"type out of range", {13, {row("0", "9", "3")}}, code::ServerAnswerInvalid},
        {"no unique index", {13, {row("1", "3", "3")}}, code::NoEstimate},
        {"no row", {13, {}}, code::NoEstimate},
        {"too few columns", {4, {{"db", std::nullopt, "TakipData", "0"}}}, code::ServerAnswerInvalid},
        {"too many rows", many, code::ServerAnswerInvalid},
    };
    Open();
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedOdbc::Statistics() = c.reply;
        std::int32_t count = -1;
        EXPECT_EQ(cursor_->GetRecordCount(&count), c.expected) << Entries();
        EXPECT_EQ(count, c.expected == code::Ok ? 5 : -1);
    }
}

TEST_F(OdbcAnswerTest, TheCataloguesAnswerFindsOneTableOrSaysWhyNot) {
    const std::string long_name(600, 'T');
    const CountCase cases[] = {
        {"a name longer than any is passed over",
         {5, {{"db", std::nullopt, long_name, "TABLE", ""}, {"db", std::nullopt, "TakipData", "TABLE", ""}}},
         code::Ok},
        {"a null name matches nothing",
         {5, {{"db", std::nullopt, std::nullopt, "TABLE", ""}}},
         code::TableNotFound},
        {"two names by case alone",
         {5,
          {{"db", std::nullopt, "takipdata", "TABLE", ""}, {"db", std::nullopt, "TAKIPDATA", "TABLE", ""}}},
         code::AmbiguousTable},
        {"too few columns", {2, {{"db", std::nullopt}}}, code::ServerAnswerInvalid},
    };
    ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedOdbc::Tables() = c.reply;
        EXPECT_EQ(OpenTable(), c.expected) << Entries();
    }
}

// A call of the driver that runs past its time is cancelled on the database's own
// thread: a count's once COUNT TIMEOUT has passed, and the next tick counts again. The
// look-up and the probe of an open have the connect timeout instead, so that a slow
// catalogue still opens the table.
TEST_F(OdbcAnswerTest, CallsPastTheirTimeAreCancelledAndAnOpenHasTheConnectTimeout) {
    using std::chrono::milliseconds;
    alias_.params.emplace_back("COUNT TIMEOUT", "100");
    alias_.params.emplace_back("CONNECT TIMEOUT", "2");
    ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
    ScriptedOdbc::SetDelay(milliseconds(400));
    ASSERT_EQ(OpenTable(), code::Ok) << Entries();
    EXPECT_EQ(ScriptedOdbc::Cancelled(), 0);

    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::ServerTimeout) << Entries();
    EXPECT_NE(Entries().find("[HY008]"), std::string::npos) << Entries();
    EXPECT_EQ(count, -1);
    ScriptedOdbc::SetDelay(milliseconds(0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cursor_->GetExactRecordCount(&count) != code::Ok && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ScriptedOdbc::Cancelled(), 1);
}

// The driver's SQLSTATE decides the code: its own timeouts and a cancelled call are
// ServerTimeout, a connection's failure is made good on a new connection once, whatever
// the driver calls it (MariaDB's driver says HY000 for a broken pipe under a catalogue
// call, and for some of the MySQL client's own errors), a table gone from under its name
// is followed, anything else is the server's refusal.
TEST_F(OdbcAnswerTest, TheDriversStatesAreTheEnginesCodes) {
    struct Case {
        const char* state;
        int times;
        const char* message; // the driver's, or the script's own when empty
        int native;
        engine::Result expected;
        int connections; // made in all, the open's among them
    };
    const Case cases[] = {
        {"HYT00", 1, "", 0, code::ServerTimeout, 1},
        {"HYT01", 1, "", 0, code::ServerTimeout, 1},
        {"HY008", 1, "", 0, code::ServerTimeout, 1},
        {"42000", 1, "", 0, code::ServerRejected, 1},
        {"08S01", 1, "", 0, code::Ok, 2},
        {"08S01", 2, "", 0, code::ServerLost, 2},
        {"42S02", 1, "", 0, code::Ok, 1},
        {"HY000", 1, "[ma-3.1.15][10.11.19-MariaDB]Write error: Broken pipe (32)", 5014, code::Ok, 2},
        {"HY000", 1, "[drv]recv failed: Connection reset by peer", 0, code::Ok, 2},
        {"HY000", 1, "[drv]send: Bad file descriptor", 0, code::Ok, 2},
        {"HY000", 2, "[ma-3.1.15]Lost connection to server during query", 2013, code::ServerLost, 2},
        {"HY000", 1, "[ma-3.1.15]Server has gone away", 2006, code::Ok, 2},
        {"HY000", 1, "[ma-3.1.15]Lock wait timeout exceeded; try restarting transaction", 1205,
         code::ServerRejected, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " x " + std::to_string(c.times) + " " + c.message);
        ScriptedOdbc::Reset();
        ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
        ASSERT_EQ(OpenTable(), code::Ok) << Entries();
        // Once counted, a small table's next count is its statement alone.
        std::int32_t count = -1;
        ASSERT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
        count = -1;
        ScriptedOdbc::FailNext(c.state, c.times, c.message, c.native);
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), c.expected) << Entries();
        EXPECT_EQ(count, c.expected == code::Ok ? 3 : -1);
        if (c.expected != code::Ok) {
            EXPECT_NE(Entries().find(std::string("[") + c.state + "]"), std::string::npos) << Entries();
        }
        EXPECT_EQ(ScriptedOdbc::Connections(), c.connections);
    }
}

// A table near EXACT COUNT LIMIT asks for the estimate before it counts. When the
// connection broke under that call (MariaDB's driver: HY000, a broken pipe), the count
// is made on a new connection, and the count is the exact one, not the estimate.
TEST_F(OdbcAnswerTest, AConnectionBrokenUnderTheEstimateIsCountedExactlyOnANewOne) {
    Open();
    ScriptedOdbc::FailNext("HY000", 1, "[ma-3.1.15][10.11.19-MariaDB]Write error: Broken pipe (32)", 5014);
    ScriptedOdbc::Count() = {1, {{"5"}}};
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ScriptedOdbc::Connections(), 2);
}

// A connect that the server refused is LoginRefused, however the driver says it: a SQLSTATE
// of class 28 (MariaDB's driver), or psqlODBC's 08001 with PostgreSQL's words for a
// refusal after libpq's "FATAL:". A connect that failed for any other reason stays
// ServerConnectFailed.
TEST_F(OdbcAnswerTest, ARefusedLoginIsKnownWhateverTheDriverCallsIt) {
    struct Case {
        const char* state;
        const char* message;
        engine::Result expected;
    };
    const Case cases[] = {
        {"28000", "[ma-3.1.15]Access denied for user 'clerk'@'localhost' (using password: YES)",
         code::LoginRefused},
        {"08001",
         "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: FATAL:  password "
         "authentication failed for user \"clerk\"",
         code::LoginRefused},
        {"08001",
         "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  role \"clerk\" does not exist",
         code::LoginRefused},
        {"08001",
         "connection to server at \"db\", port 5432 failed: FATAL:  role \"clerk\" is not permitted to log "
         "in",
         code::LoginRefused},
        {"08001",
         "connection to server at \"db\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
         "\"10.0.0.9\", "
         "user \"clerk\", database \"sites\", no encryption",
         code::LoginRefused},
        {"08001",
         "connection to server at \"db\", port 5432 failed: FATAL:  database \"sites\" does not exist",
         code::ServerConnectFailed},
        {"08001",
         "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: No such file or directory",
         code::ServerConnectFailed},
        {"08001", "password authentication failed for user \"clerk\"", code::ServerConnectFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.message);
        ScriptedOdbc::Reset();
        ScriptedOdbc::RefuseConnections(c.state, c.message, 1);
        EXPECT_EQ(OpenDatabase(), c.expected) << Entries();
    }
}

// The count's statement is prepared once on its connection and executed on every count;
// a connection made anew drops it, and the next count prepares it there again.
TEST_F(OdbcAnswerTest, TheCountIsPreparedOncePerConnection) {
    Open();
    std::int32_t count = -1;
    for (int tick = 0; tick < 5; ++tick) {
        ASSERT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    }
    EXPECT_EQ(ScriptedOdbc::Prepared(), 1);
    ScriptedOdbc::FailNext("08S01");
    ASSERT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    ASSERT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ScriptedOdbc::Prepared(), 2);
    EXPECT_EQ(ScriptedOdbc::Connections(), 2);
}

// In a transaction a count could show its first snapshot for ever, so a session that the
// driver keeps in one is refused; one that cannot be told is used when it may be in
// autocommit, ODBC's default.
TEST_F(OdbcAnswerTest, ASessionThatIsNotInAutocommitIsRefused) {
    using Autocommit = ScriptedOdbc::Autocommit;
    const struct {
        Autocommit mode;
        engine::Result expected;
    } cases[] = {
        {Autocommit::Set, code::Ok},
        {Autocommit::CannotSetIsOn, code::Ok},
        {Autocommit::CannotSetSaysNothing, code::Ok},
        {Autocommit::CannotSetIsOff, code::ServerConnectFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScriptedOdbc::AutocommitMode() = c.mode;
        database_.reset();
        errors_.Clear();
        EXPECT_EQ(OpenDatabase(), c.expected) << Entries();
        EXPECT_EQ(database_ != nullptr, c.expected == code::Ok);
        if (c.expected != code::Ok) {
            EXPECT_NE(Entries().find("transaction"), std::string::npos) << Entries();
        }
    }
}

} // namespace
} // namespace odbctest
