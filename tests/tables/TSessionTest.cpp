/*
 * Follows a session through its life: the lazy engine start on the first table open, the ways that
 * start can fail, the order of closing at the end, and the passwords passed on to the engine. The
 * fixture builds the session but starts nothing; a test first changes the script or the engine
 * factory, then opens a table. What the engine was asked is read back from the script's log and
 * counters, so a test that cares only about closing clears the log after opening.
 */
#include "TDatabase.h"
#include "TablesFixture.h"
#include "tables/EDBEngineError.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace tables::test {
namespace {

using ::testing::ElementsAre;

// How the engine start goes, and what the first open then does.
struct StartCase {
    const char* name;
    // Gets the script and the fixture's make_engine by reference. Replacing the factory still
    // takes effect after SetUp, because the session's own callback reads make_engine only when it
    // is called.
    std::function<void(Script&, std::function<std::unique_ptr<engine::Engine>()>&)> arrange;
    engine::Result failure; // Ok: the open succeeds
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartTest : public SessionTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, StartOutcome) {
    // Must come before the first Open, which is what starts the engine.
    GetParam().arrange(script, make_engine);
    TTable& table = AddTable("Table1", "TakipData.DB");
    if (GetParam().failure == engine::code::Ok) {
        table.Open();
        EXPECT_TRUE(Session().Started());
        EXPECT_EQ(table.RecordCount(), 3);
        return;
    }
    // The precision in %.4x pads the code to at least four lower-case hex digits, so a code of
    // 0x2a would read $002a.
    char expected[128];
    std::snprintf(
        expected, sizeof expected,
        "An error occurred while attempting to initialize the Borland Database Engine (error $%.4x)",
        GetParam().failure);
    // The second attempt must raise the same error from the remembered failure, without another
    // engine start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table.Open(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->ErrorCode(), GetParam().failure);
        EXPECT_EQ(error->Message(), expected);
        EXPECT_FALSE(Session().Started());
        EXPECT_FALSE(table.Active());
    }
    // A failed start is never tried again.
    EXPECT_LE(script.starts, 1);
    EXPECT_TRUE(script.Calls("OpenDatabase").empty());
    // The failure belongs to the session and not to the table, so a table that was never tried
    // before fails as well.
    EXPECT_THROW(AddTable("Table2", "TakipData2.DB").Open(), EDBEngineError);
    // At most one rather than exactly one: where the factory returns null or throws, there is no
    // engine whose start could be counted.
    EXPECT_LE(script.starts, 1);
}

// A factory that yields null stands for an engine that is not there, which the session reports as
// EngineNotFound.
std::unique_ptr<engine::Engine> NoEngine() {
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartTest,
    ::testing::Values(
        StartCase{"Ok", [](Script&, auto&) {}, engine::code::Ok},
        StartCase{"AlreadyStartedCountsAsSuccess",
                  [](Script& s, auto&) { s.start_result = engine::code::AlreadyStarted; }, engine::code::Ok},
        StartCase{"EngineMissing", [](Script&, auto& make) { make = NoEngine; },
                  engine::code::EngineNotFound},
        StartCase{"OutOfMemory",
                  [](Script&, auto& make) {
                      // The return type has to be written out: a lambda that only throws would
                      // deduce void and not fit the factory's type.
                      make = []() -> std::unique_ptr<engine::Engine> { throw std::bad_alloc(); };
                  },
                  engine::code::OutOfMemory},
        StartCase{"LoadFailed",
                  [](Script&, auto& make) {
                      // An exception other than bad_alloc ends up as EngineLoadFailed, and its
                      // text "broken" does not appear in the expected message.
                      make = []() -> std::unique_ptr<engine::Engine> { throw std::runtime_error("broken"); };
                  },
                  engine::code::EngineLoadFailed},
        StartCase{"EngineRefuses", [](Script& s, auto&) { s.start_result = engine::code::VersionMismatch; },
                  engine::code::VersionMismatch},
        StartCase{"ConfigurationUnreadable",
                  [](Script& s, auto&) { s.start_result = engine::code::ConfigSyntax; },
                  engine::code::ConfigSyntax},
        StartCase{"NoSession", [](Script& s, auto&) { s.session_result = engine::code::NotStarted; },
                  engine::code::NotStarted}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine starts well here and only the following session request fails, so the start has to be
// undone with Exit or the engine would stay running.
TEST_F(SessionTest, AStartThatFailsAfterTheEngineStartedExitsItAgain) {
    script.session_result = engine::code::NotStarted;
    EXPECT_THROW(AddTable("Table1", "TakipData.DB").Open(), EDBEngineError);
    EXPECT_THAT(script.log, ElementsAre("Start 500 0009", "GetCurrentSession", "Exit"));
}

TEST_F(SessionTest, EndClosesTablesLastOpenedFirstThenTheDatabaseThenTheEngine) {
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    TTable& table3 = AddTable("Table3", "TakipData4.DB");
    table1.Open();
    table2.Open();
    table3.Open();
    // Drops the entries for starting and opening, leaving only what End does.
    script.log.clear();

    Session().End();

    EXPECT_THAT(script.log, ElementsAre("CloseCursor TakipData4.DB", "CloseCursor TakipData2.DB",
                                        "CloseCursor TakipData.DB", "CloseDatabase", "Exit"));
    EXPECT_FALSE(table1.Active());
    EXPECT_FALSE(Session().Started());
    EXPECT_EQ(Session().DatabaseCount(), 0u);
    EXPECT_THROW(table1.RecordCount(), EDatabaseError);
}

TEST_F(SessionTest, ProgramEndDestroysTheTablesThenEndsTheSession) {
    // A separate owner instead of the fixture's form, so that it can be destroyed while the
    // session still lives.
    auto window = std::make_unique<forms::TComponent>();
    // Only the first element names std::pair; it fixes the element type to which the other braced
    // ones convert.
    for (auto [name, file] :
         {std::pair{"Table1", "TakipData.DB"}, {"Table2", "TakipData2.DB"}, {"Table3", "TakipData4.DB"}})
        AddTable(name, file, "Vorn2002", window.get()).Open();
    script.log.clear();

    // The window destroys its parts last-created first; the session ends after it.
    window.reset();
    // The database object outlasts its tables and is still found here; End is what closes it.
    EXPECT_EQ(Session().FindDatabase("Vorn2002")->TableCount(), 0u);
    Session().End();

    EXPECT_THAT(script.log, ElementsAre("CloseCursor TakipData4.DB", "CloseCursor TakipData2.DB",
                                        "CloseCursor TakipData.DB", "CloseDatabase", "Exit"));
}

TEST_F(SessionTest, EndOfANeverStartedSessionDoesNothing) {
    Session().End();
    EXPECT_TRUE(script.log.empty());
}

TEST_F(SessionTest, PasswordsGoToTheEngineSession) {
    Session().AddPassword("one");
    Session().AddPassword("two");
    Session().RemovePassword("one");
    EXPECT_THAT(script.passwords, ElementsAre("two"));
    Session().RemoveAllPasswords();
    EXPECT_TRUE(script.passwords.empty());
}

TEST_F(SessionTest, ARefusedPasswordRaisesTheEngineError) {
    // Gives the script a text for this code, which must then arrive unchanged as the error's
    // message.
    script.texts[engine::code::InvalidParameter] = "Invalid parameter.";
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { Session().AddPassword(""); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::InvalidParameter);
    EXPECT_EQ(error->Message(), "Invalid parameter.");
}

} // namespace
} // namespace tables::test
