#include "MariaDbServer.h"
#include "OdbcEnvironment.h"
#include "OdbcFixture.h"
#include "ToolProcess.h"
#include "engine/TableAccess.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <set>

namespace odbctest {
namespace {

namespace code = engine::code;
using Clock = std::chrono::steady_clock;

// The alias's COUNT TIMEOUT in these tests, and what a count may take on the calling
// thread beyond it: scheduling, never a wait on the server.
constexpr std::chrono::milliseconds CountTimeout{200};
constexpr std::chrono::milliseconds Slack{100};

class OdbcFaultTest : public OdbcFixture {
protected:
    void SetUp() override {
        OdbcFixture::SetUp();
        CreateTable("TakipData", 3);
        WriteAlias("COUNT TIMEOUT = " + std::to_string(CountTimeout.count()) + "\nCONNECT TIMEOUT = 2\n");
        ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
        ASSERT_EQ(Open("TakipData.DB", &cursor_), code::Ok) << ErrorTexts(code::Ok);
        ASSERT_EQ(Count(cursor_), 3);
    }

    // Asks for both counts, as the components do in a tick, for `during`, and gives the
    // longest that one count held the caller. Every exact count must have failed, and
    // every plain one unless `plain_may_answer`: a lock on a table leaves the statistics
    // that the plain count reads free.
    std::chrono::milliseconds WorstWait(std::chrono::milliseconds during, bool plain_may_answer = false) {
        std::chrono::milliseconds worst{0};
        const auto end = Clock::now() + during;
        while (Clock::now() < end) {
            for (int which = 0; which < 2; ++which) {
                std::int32_t count = -1;
                const auto start = Clock::now();
                const engine::Result result = which == 0 ? engine_->GetExactRecordCount(cursor_, &count)
                                                         : engine_->GetRecordCount(cursor_, &count);
                worst = std::max(worst,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
                if (which == 0 || !plain_may_answer) {
                    EXPECT_NE(result, code::Ok) << count;
                }
            }
        }
        return worst;
    }

    engine::CursorHandle cursor_{};
};

// Another program holds the table: MariaDB's LOCK TABLES ... WRITE, SQLite's exclusive
// transaction. No count waits past its bound, and the count comes back with the lock's end.
TEST_P(OdbcFaultTest, ALockedTableNeverHoldsTheCaller) {
    const std::unique_ptr<OdbcSql> other = NewSession();
    if (OnMariaDb()) {
        other->Exec("LOCK TABLES TakipData WRITE");
    } else {
        other->Exec("BEGIN EXCLUSIVE");
    }
    other->InsertIds("TakipData", 10, 2);
    EXPECT_LE(WorstWait(std::chrono::milliseconds(3000), OnMariaDb()), CountTimeout + Slack);
    if (OnMariaDb()) {
        // The count that the lock holds up is cancelled once COUNT TIMEOUT has passed,
        // so the server is not left with statements that no one waits for, and the
        // worker is free for the next tick's count. (MariaDB's driver takes no notice of
        // ODBC's query time-out, which counts in whole seconds in any case.)
        const std::int64_t oldest = Admin().Number(
            "SELECT COALESCE(MAX(TIME_MS), 0) FROM information_schema.PROCESSLIST WHERE USER = '" + Login() +
            "' AND COMMAND <> 'Sleep'");
        EXPECT_LT(oldest, 1000);
    }
    other->Exec(OnMariaDb() ? "UNLOCK TABLES" : "COMMIT");
    EXPECT_EQ(CountUntil(cursor_, 5, std::chrono::seconds(30)), 5);
}

TEST_P(OdbcFaultTest, AFrozenServerNeverHoldsTheCallerAndCountsComeBack) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "a SQLite file has no server";
    }
    MariaDbServer& server = OdbcEnvironment::Server();
    server.Freeze();
    const std::chrono::milliseconds worst = WorstWait(std::chrono::milliseconds(2500));
    server.Thaw();
    EXPECT_LE(worst, CountTimeout + Slack);
    NewSession()->InsertIds("TakipData", 10, 1);
    EXPECT_EQ(CountUntil(cursor_, 4, std::chrono::seconds(30)), 4);
}

TEST_P(OdbcFaultTest, AStoppedServerNeverHoldsTheCallerAndARestartedOneCountsAgain) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "a SQLite file has no server";
    }
    MariaDbServer& server = OdbcEnvironment::Server();
    server.Stop();
    const std::chrono::milliseconds worst = WorstWait(std::chrono::milliseconds(1500));
    server.Start();
    EXPECT_LE(worst, CountTimeout + Slack);
    NewSession()->InsertIds("TakipData", 10, 2);
    EXPECT_EQ(CountUntil(cursor_, 5, std::chrono::seconds(30)), 5);
}

// A data source frozen while a database is opened: the open gives up after the connect
// timeout and a second more, and fails rather than hanging.
TEST_P(OdbcFaultTest, AnOpenOfAFrozenServerEndsAfterItsConnectTimeout) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "a SQLite file has no server";
    }
    MariaDbServer& server = OdbcEnvironment::Server();
    engine::DatabaseHandle second = engine::DatabaseHandle::Null;
    server.Freeze();
    const auto start = Clock::now();
    const engine::Result result = engine_->OpenDatabase(
        "Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared, Login(), Password(), &second);
    const auto took = Clock::now() - start;
    server.Thaw();
    EXPECT_EQ(result, code::ServerConnectFailed) << ErrorTexts(result);
    EXPECT_LE(took, std::chrono::seconds(3) + Slack);
    EXPECT_EQ(Count(cursor_), 3);
}

// A watch of a frozen server goes on printing a round every interval, each table -1 while
// the freeze lasts, with its reason said once, and counts again when the server is back.
TEST_P(OdbcFaultTest, AWatchOfAFrozenServerPrintsEveryRound) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "a SQLite file has no server";
    }
    folder_.Write("password", Password() + "\n");
    ToolProcess watch(DBENGINE_TOOL,
                      {"count", "--password-stdin", "--watch", "1", "Vorn2002", "TakipData.DB"},
                      folder_ / "err", folder_ / "password");
    const auto count = [](const std::optional<std::string>& line) {
        return line ? line->substr(line->rfind('\t') + 1) : std::string("(no line)");
    };
    ASSERT_EQ(count(watch.ReadLine(std::chrono::seconds(10))), "3");
    MariaDbServer& server = OdbcEnvironment::Server();
    server.Freeze();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Each round within its interval and a generous margin, where the connect timeout
        // alone would hold it longer; the first after the freeze is the round under way.
        const auto line = watch.ReadLine(std::chrono::milliseconds(round == 0 ? 3000 : 1900));
        const std::string counted = count(line);
        EXPECT_TRUE(counted == "-1" || (round == 0 && counted == "3")) << counted;
    }
    server.Thaw();
    std::string counted;
    for (int round = 0; round < 30 && counted != "3"; ++round) {
        counted = count(watch.ReadLine(std::chrono::seconds(5)));
    }
    EXPECT_EQ(counted, "3");
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(std::chrono::seconds(10)), 0);
    std::ifstream err(folder_ / "err");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("dbengine: "), std::string::npos) << said;
    EXPECT_NE(said.find("again"), std::string::npos) << said;
}

// MariaDB's general log records every statement the server is sent, prepared or not.
// The engine's own session sends nothing but reads: SELECT, and what the catalogue calls
// and the driver's own settings of the session make of them. (MariaDB's driver does not
// make the session read-only, so this is what keeps it so.)
TEST_P(OdbcFaultTest, TheServersStatementLogShowsOnlyReads) {
    if (!OnMariaDb()) {
        GTEST_SKIP() << "SQLite keeps no statement log";
    }
    const std::string log = OdbcEnvironment::Server().Folder() + "/general.log";
    Admin().Exec("SET GLOBAL general_log = ON");
    WriteAlias();
    ASSERT_EQ(OpenDatabase(), code::Ok);
    engine::CursorHandle cursor{};
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    CountBoth(cursor);
    engine::CursorHandle missing{};
    EXPECT_EQ(Open("Missing.DB", &missing), code::TableNotFound);
    engine_->Exit();
    Admin().Exec("SET GLOBAL general_log = OFF");

    std::ifstream in(log);
    ASSERT_TRUE(in) << log;
    const std::regex entry(R"((\d+) (Connect|Query|Prepare|Execute)\t(.*))");
    std::set<std::string> sessions;
    std::vector<std::string> statements;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, entry)) {
            continue;
        }
        if (match[2] == "Connect" && match[3].str().starts_with(Login() + "@")) {
            sessions.insert(match[1]);
        } else if (match[2] != "Connect" && sessions.contains(match[1])) {
            statements.push_back(match[3]);
        }
    }
    ASSERT_FALSE(sessions.empty());
    bool counted = false;
    for (const std::string& statement : statements) {
        std::string word = statement.substr(0, statement.find(' '));
        for (char& c : word) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The driver ends a transaction that the data source may have begun.
        EXPECT_TRUE(word == "SELECT" || word == "SET" || word == "SHOW" || word == "COMMIT") << statement;
        counted = counted || statement.find("COUNT(*)") != std::string::npos;
    }
    EXPECT_TRUE(counted);
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcFaultTest, ::testing::Values(Backend::MariaDB, Backend::SQLite),
                         BackendName);

} // namespace
} // namespace odbctest

namespace odbctest {
namespace {

// MariaDB restarted under the counts, reached over TCP: its driver reports the broken
// pipe under the estimate that a table near EXACT COUNT LIMIT asks for before it counts
// as HY000, not as a lost connection. The first count after the restart is still the
// exact one, made on a new connection; the estimate never stands in for it.
TEST(OdbcRestartTest, TheFirstCountAfterARestartIsTheExactOne) {
    MariaDbServer server(MariaDbServer::Options{.tcp = true});
    {
        OdbcSql admin(server.AdminConnection());
        admin.Exec("CREATE DATABASE restart_test");
        admin.Exec("CREATE TABLE restart_test.TakipData (id INTEGER PRIMARY KEY)");
        admin.InsertIds("restart_test.TakipData", 1, 300);
        admin.Exec("CREATE USER 'counter'@'%' IDENTIFIED BY 'Lantern-Quartz-7142'");
        admin.Exec("GRANT SELECT ON restart_test.* TO 'counter'@'%'");
    }
    TempFolder folder;
    folder.Write("aliases.conf",
                 "[Vorn2002]\nTYPE = ODBC\nODBC DRIVER = " + OdbcDriverLibrary("libmaodbc.so") +
                     "\nSERVER NAME = 127.0.0.1\nPORT = " + std::to_string(server.Port()) +
                     "\nDATABASE NAME = restart_test\nUSER NAME = counter\n"
                     "EXACT COUNT LIMIT = 400\n");
    ScopedEnv env;
    env.Set("DBENGINE_CONFIG", folder / "aliases.conf");
    const std::unique_ptr<engine::Engine> engine =
        engine::CreateEngineWith({"VornChart", std::chrono::milliseconds(0)});
    ASSERT_EQ(engine->Start(engine::InterfaceVersion, engine::Environment{}), code::Ok);
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    ASSERT_EQ(engine->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                   "counter", "Lantern-Quartz-7142", &database),
              code::Ok);
    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "TakipData.DB";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(engine->OpenTable(args, &cursor), code::Ok);
    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        const engine::CountOutcome before = engine::CountTable(*engine, cursor);
        EXPECT_EQ(before.method, engine::CountMethod::Exact) << before.failure;
        server.Stop();
        server.Start();
        const engine::CountOutcome after = engine::CountTable(*engine, cursor);
        EXPECT_EQ(after.method, engine::CountMethod::Exact) << after.failure;
        EXPECT_EQ(after.records, 300);
    }
    engine->CloseDatabase(&database);
    engine->Exit();
}

} // namespace
} // namespace odbctest
