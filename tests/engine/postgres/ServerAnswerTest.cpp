#include "../ScopedEnv.h"
#include "../TempFolder.h"
#include "../server/DriverTest.h"
#include "Notices.h"
#include "ScriptedPgClient.h"
#include "postgres/PgDriver.h"
#include "postgres/PgPasswordFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace pgtest {
namespace {

namespace code = engine::code;

bool Has(const std::vector<std::string>& parameters, const std::string& parameter) {
    return std::find(parameters.begin(), parameters.end(), parameter) != parameters.end();
}

bool has_pin(const std::vector<std::string>& parameters) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const std::string& parameter) { return parameter.rfind("hostaddr=", 0) == 0; });
}

// The driver against a scripted server: a table TakipData of 3 rows, whose answers each
// case spoils in one way.
class ServerAnswerTest : public DriverTest {
protected:
    void SetUp() override {
        client_.answer = [this](const std::string& sql) { return Answer(sql); };
        alias_.name = "Fake";
        alias_.params = {{"SERVER NAME", "db.example"}};
    }

    ScriptedAnswer Answer(const std::string& sql) const {
        if (sql.find("set_config") != std::string::npos) {
            return settings_;
        }
        if (sql.find("array_position") != std::string::npos) {
            return lookup_;
        }
        if (sql.find("count(*)") != std::string::npos) {
            return exact_;
        }
        return statistics_;
    }

    engine::Result OpenDatabase() {
        return OpenWith(std::make_unique<engine::PgDriver>(
            context_, [this](std::string*) { return &client_.Library(); }));
    }

    ScriptedAnswer settings_{PGRES_TUPLES_OK, 4, {{"on", "on", "100", "off"}}, {}, {}};
    ScriptedAnswer lookup_{
        PGRES_TUPLES_OK, 8, {{"16384", "public", "TakipData", "r", "0", "1", "t", "f"}}, {}, {}};
    ScriptedAnswer exact_{PGRES_TUPLES_OK, 3, {{"public", "TakipData", "3"}}, {}, {}};
    ScriptedAnswer statistics_{PGRES_TUPLES_OK, 6, {{"public", "TakipData", "3", "t", "3", "t"}}, {}, {}};

    ScriptedPgClient client_;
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
        {"no truth value", {PGRES_TUPLES_OK, 8, {with(6, "yes")}, {}, {}}, "not a truth value"},
        {"a match of no kind",
         {PGRES_TUPLES_OK, 8, {with(4, "4")}, {}, {}},
         "is not a whole number from 0 to 3"},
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
    // The rest of that answer is never read: the connection it comes on is left, and the
    // next statement makes a new one.
    EXPECT_EQ(client_.Open(), 0);
    lookup_.rows.resize(1);
    EXPECT_EQ(OpenTable(), code::Ok) << Entries();
    EXPECT_EQ(client_.connections.size(), 2U);
}

TEST_F(ServerAnswerTest, LookUpsNameWhatTheyFound) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    lookup_.rows = {{"16384", "public", "takipdata", "r", "3", "1", "t", "f"},
                    {"16385", "public", "TAKIPDATA", "r", "3", "1", "t", "f"}};
    EXPECT_EQ(OpenTable(), code::AmbiguousTable);
    EXPECT_NE(Entries().find("public.takipdata, public.TAKIPDATA"), std::string::npos) << Entries();

    // One of a later schema of the search path is no rival, nor one that matches worse.
    lookup_.rows[1][5] = "2";
    EXPECT_EQ(OpenTable(), code::Ok) << Entries();
    lookup_.rows[1][5] = "1";
    lookup_.rows[0][4] = "2";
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

// Whatever the COUNT TIMEOUT, a count waits for a server that never answers only as long
// as the engine's budget allows, and closing does not wait for it.
TEST_F(ServerAnswerTest, AFrozenServerHoldsNoCallerPastItsBudget) {
    alias_.params.emplace_back("COUNT TIMEOUT", "600000");
    engine::WaitBudget tight(std::chrono::milliseconds(20));
    const engine::DriverContext bounded{errors_, passwords_, "VornChart", {tight}};
    engine::PgDriver driver(bounded, [this](std::string*) { return &client_.Library(); });
    ASSERT_EQ(driver.OpenDatabase(engine::DatabaseRequest{alias_, {}, "operator", "secret"}, &database_),
              code::Ok);
    ASSERT_EQ(OpenTable(), code::Ok);
    client_.frozen = true;
    std::int32_t count = -1;
    EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::ServerBusy) << Entries();
    // The plain count is not queued behind the frozen one.
    EXPECT_EQ(cursor_->GetRecordCount(&count), code::ServerBusy) << Entries();
    EXPECT_EQ(count, -1);
    cursor_.reset();
    database_.reset();
    EXPECT_EQ(client_.Open(), 0);
}

// What the connection asks for: TLS before a password goes over TCP, the program's name
// only as a fallback for the user's PGAPPNAME, and no startup setting a pooler refuses.
TEST_F(ServerAnswerTest, TheConnectionAsksForTlsAndSendsNoStartupSettings) {
    ASSERT_EQ(OpenDatabase(), code::Ok);
    const std::vector<std::string> first = client_.connections.back();
    EXPECT_TRUE(Has(first, "sslmode=require"));
    EXPECT_TRUE(Has(first, "fallback_application_name=VornChart"));
    EXPECT_TRUE(Has(first, "password=..."));
    for (const std::string& parameter : first) {
        EXPECT_NE(parameter.rfind("options=", 0), 0U) << parameter;
        EXPECT_NE(parameter.rfind("application_name=", 0), 0U) << parameter;
    }

    // Where libpq cannot honour AUTH METHODS the open fails rather than ignoring it.
    alias_.params.emplace_back("AUTH METHODS", "md5");
    EXPECT_EQ(OpenDatabase(), code::InvalidParameter);
    EXPECT_NE(Entries().find("AUTH METHODS needs libpq 16"), std::string::npos) << Entries();
}

// Over the network the server must carry SCRAM through to its proof: with libpq 16's
// require_auth, or else with channel binding over TLS. A socket is left as libpq has it,
// and so is whatever the alias or the user's own environment says on purpose.
TEST_F(ServerAnswerTest, OverTheNetworkTheServerMustProveItselfBeforeTheLoginCounts) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> alias;
        std::vector<std::pair<std::string, std::string>> environment;
        bool knows_require_auth;
        const char* require_auth;    // null: not sent
        const char* channel_binding; // null: not sent
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Case cases[] = {
        {"OneHost", {{"SERVER NAME", "db.example"}}, {}, false, nullptr, "require"},
        {"OneHostLibpq16", {{"SERVER NAME", "db.example"}}, {}, true, "scram-sha-256", nullptr},
        {"Socket", {{"SERVER NAME", "/run/postgresql"}}, {}, false, nullptr, nullptr},
        {"SocketLibpq16", {{"SERVER NAME", "/run/postgresql"}}, {}, true, nullptr, nullptr},
        {"SocketAndHost", {{"SERVER NAME", "/run/postgresql,db.example"}}, {}, false, nullptr, "require"},
        {"DefaultSocket", {}, {}, false, nullptr, nullptr},
        {"HostsOfTheEnvironment", {}, Pairs{{"PGHOST", "db.example"}}, false, nullptr, "require"},
        {"SocketOfTheEnvironment", {}, Pairs{{"PGHOST", "/tmp"}}, false, nullptr, nullptr},
        {"HostsOfAService", {}, Pairs{{"PGSERVICE", "vorn"}}, false, nullptr, "require"},
        {"WithoutTls", {{"SERVER NAME", "db.example"}, {"SSL MODE", "disable"}}, {}, false, nullptr, nullptr},
        {"WithoutTlsLibpq16",
         {{"SERVER NAME", "db.example"}, {"SSL MODE", "prefer"}},
         {},
         true,
         "scram-sha-256",
         nullptr},
        {"UsersTlsMode",
         {{"SERVER NAME", "db.example"}},
         Pairs{{"PGSSLMODE", "allow"}},
         false,
         nullptr,
         nullptr},
        {"VerifiedTls",
         {{"SERVER NAME", "db.example"}, {"SSL MODE", "verify-full"}},
         {},
         false,
         nullptr,
         "require"},
        {"WidenedBinding",
         {{"SERVER NAME", "db.example"}, {"CHANNEL BINDING", "Prefer"}},
         {},
         false,
         nullptr,
         "prefer"},
        {"UsersBinding",
         {{"SERVER NAME", "db.example"}},
         Pairs{{"PGCHANNELBINDING", "disable"}},
         false,
         nullptr,
         nullptr},
        {"WidenedMethods",
         {{"SERVER NAME", "db.example"}, {"AUTH METHODS", "md5,scram-sha-256"}},
         {},
         true,
         "md5,scram-sha-256",
         nullptr},
        {"UsersMethods",
         {{"SERVER NAME", "db.example"}},
         Pairs{{"PGREQUIREAUTH", "password"}},
         true,
         nullptr,
         nullptr},
    };
    const auto sent = [](const std::vector<std::string>& parameters,
                         const std::string& keyword) -> std::string {
        for (const std::string& parameter : parameters) {
            if (parameter.rfind(keyword + "=", 0) == 0) {
                return parameter.substr(keyword.size() + 1);
            }
        }
        return "(not sent)";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        for (const char* name :
             {"PGHOST", "PGHOSTADDR", "PGSERVICE", "PGSSLMODE", "PGCHANNELBINDING", "PGREQUIREAUTH"}) {
            env.Unset(name);
        }
        for (const auto& [name, value] : c.environment) {
            env.Set(name, value);
        }
        alias_.params = c.alias;
        client_.knows_require_auth = c.knows_require_auth;
        ASSERT_EQ(OpenDatabase(), code::Ok) << Entries();
        const std::vector<std::string>& parameters = client_.connections.back();
        EXPECT_EQ(sent(parameters, "require_auth"),
                  c.require_auth != nullptr ? c.require_auth : "(not sent)");
        EXPECT_EQ(sent(parameters, "channel_binding"),
                  c.channel_binding != nullptr ? c.channel_binding : "(not sent)");
    }
}

// The alias's host is pinned to the address first reached only when it is one host name.
TEST_F(ServerAnswerTest, OnlyOneNamedHostIsPinnedToItsAddress) {
    struct Case {
        const char* host;
        bool pinned;
    };
    for (const Case c : {Case{"db.example", true}, Case{"a.example,b.example", false},
                         Case{"/run/postgresql", false}, Case{"", false}}) {
        SCOPED_TRACE(c.host);
        alias_.params = {{"SERVER NAME", c.host}};
        ASSERT_EQ(OpenDatabase(), code::Ok);
        ASSERT_EQ(OpenTable(), code::Ok);
        // A new connection, made by the next statement after a refusal, shows the pin.
        exact_.rows.assign(3, exact_.rows.front());
        std::int32_t count = -1;
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::ServerAnswerInvalid);
        exact_.rows.resize(1);
        EXPECT_EQ(cursor_->GetExactRecordCount(&count), code::Ok) << Entries();
        EXPECT_EQ(has_pin(client_.connections.back()), c.pinned);
        EXPECT_FALSE(has_pin(client_.connections.front()));
        client_.connections.clear();
    }
}

// A password file that libpq would ignore, and say so on standard error at every connect
// with its path: the driver has libpq read none, and says it once in its own words,
// however many connections it makes. A login with a password of its own, or a service
// file that may name another password file, is left to libpq.
TEST_F(ServerAnswerTest, APasswordFileLibpqWouldIgnoreIsToldOnceAndNotRead) {
    std::vector<std::string> said;
    context_.notices = std::make_shared<engine::Notices>(
        [&said](std::string_view text) { said.emplace_back(text); }, "VornChart");
    TempFolder folder;
    folder.Write("pgpass", "*:*:*:*:secret\n");
    ::chmod((folder / "pgpass").c_str(), 0644);
    ScopedEnv env;
    env.Set("PGPASSFILE", folder / "pgpass");
    env.Unset("PGSERVICE");
    ASSERT_EQ(OpenWith(std::make_unique<engine::PgDriver>(
                  context_, [this](std::string*) { return &client_.Library(); })),
              code::Ok)
        << Entries();
    const auto open = [&](std::string_view password) {
        std::unique_ptr<engine::DriverDatabase> database;
        EXPECT_EQ(driver_->OpenDatabase(engine::DatabaseRequest{alias_, {}, "operator", password}, &database),
                  code::Ok)
            << Entries();
        return client_.connections.back();
    };
    for (int time = 0; time < 3; ++time) {
        EXPECT_TRUE(Has(open(""), std::string("passfile=") + engine::PgPasswordFile::None));
    }
    ASSERT_EQ(said.size(), 1U);
    EXPECT_EQ(said.front(),
              "libpq's password file (PGPASSFILE, or ~/.pgpass) is not used: its group or others "
              "may use it; it must be u=rw (0600) or less");

    // A password of the login's own: libpq reads no file.
    const std::vector<std::string> with_password = open("secret");
    EXPECT_FALSE(std::any_of(with_password.begin(), with_password.end(), [](const std::string& parameter) {
        return parameter.starts_with("passfile=");
    }));
    // A service may name its own password file, which libpq then reads.
    env.Set("PGSERVICE", "vorn");
    const std::vector<std::string> with_service = open("");
    EXPECT_FALSE(std::any_of(with_service.begin(), with_service.end(), [](const std::string& parameter) {
        return parameter.starts_with("passfile=");
    }));
    // A file that libpq takes is left to it.
    env.Unset("PGSERVICE");
    ::chmod((folder / "pgpass").c_str(), 0600);
    const std::vector<std::string> readable = open("");
    EXPECT_FALSE(std::any_of(readable.begin(), readable.end(), [](const std::string& parameter) {
        return parameter.starts_with("passfile=");
    }));
    EXPECT_EQ(said.size(), 1U);
}

} // namespace
} // namespace pgtest
