#include "HostileServerFixture.h"

namespace pgtest {
namespace {

namespace code = engine::code;

// What the driver tells a server when it connects and what it asks it afterwards, as a
// connection pooler in front of the server sees it.
class HostileStartupTest : public HostileServerFixture {
protected:
    // Opens the database and counts every table of the healthy database once.
    void OpenAndCount() {
        ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
        for (const auto& [table, rows] :
             {std::pair{"TakipData.DB", 3}, {"TakipData2.DB", 5}, {"TakipData4.DB", 7}}) {
            engine::CursorHandle cursor = engine::CursorHandle::Null;
            ASSERT_EQ(Open(table, &cursor), code::Ok) << ErrorTexts(code::Ok);
            std::int32_t count = -1;
            EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok) << ErrorTexts(code::Ok);
            EXPECT_EQ(count, rows);
        }
    }

    std::string FirstStartup(const std::string& parameter) {
        const fakepg::Seen seen = server_->Received();
        if (seen.startups.empty()) {
            ADD_FAILURE() << "no connection reached the server";
            return {};
        }
        const auto found = seen.startups.front().find(parameter);
        return found == seen.startups.front().end() ? std::string() : found->second;
    }
};

TEST_F(HostileStartupTest, EveryStatementIsUnnamedSoThatPooledClientsCannotCollide) {
    Serve(Healthy());
    OpenAndCount();
    EXPECT_EQ(server_->Received().named_statements, std::vector<std::string>());
}

TEST_F(HostileStartupTest, TheProgramNamesItselfUnlessTheUserChoseAName) {
    Serve(Healthy());
    OpenAndCount();
    EXPECT_EQ(FirstStartup("application_name"), "VornChart");

    env_.Set("PGAPPNAME", "night-shift-monitor");
    Serve(Healthy());
    OpenAndCount();
    EXPECT_EQ(FirstStartup("application_name"), "night-shift-monitor");
}

// A pooler such as pgbouncer in its default setup ends a connection whose startup
// message holds "options". The connection is made all the same, and the settings that
// would have gone there (read-only, the count timeout, no JIT) come with every statement
// instead, in its own transaction, where a pooler keeps them.
TEST_F(HostileStartupTest, APoolerThatRefusesStartupOptionsIsReachedAndTheSettingsStillHold) {
    fakepg::Scenario scenario = Healthy();
    scenario.refused_parameters = {"options"};
    Serve(std::move(scenario));
    OpenAndCount();
    const fakepg::Seen seen = server_->Received();
    ASSERT_FALSE(seen.statements.empty());
    bool settings = false;
    for (const std::string& sql : seen.statements) {
        const fakepg::Asked asked = fakepg::Classify(sql);
        if (asked == fakepg::Asked::Settings) {
            for (const char* setting : {"transaction_read_only", "statement_timeout", "'jit', 'off'"}) {
                EXPECT_NE(sql.find(setting), std::string::npos) << setting << " is not set: " << sql;
            }
        } else {
            EXPECT_TRUE(settings) << "asked without the settings first: " << sql;
        }
        settings = asked == fakepg::Asked::Settings;
    }
}

// The user's own PGOPTIONS go to the server as they are: the driver adds nothing to the
// startup message that a pooler could refuse, and takes nothing away.
TEST_F(HostileStartupTest, TheUsersOwnServerOptionsAreKept) {
    env_.Set("PGOPTIONS", "-c work_mem=64kB");
    Serve(Healthy());
    OpenAndCount();
    EXPECT_EQ(FirstStartup("options"), "-c work_mem=64kB");
}

} // namespace
} // namespace pgtest
