#include "ScriptedEngine.h"
#include "TDatabase.h"
#include "forms/TApplication.h"
#include "tables/TSession.h"
#include "tables/TTable.h"

#include <gmock/gmock.h>

// Each test owns the process's one application, so these live in their own program.
namespace tables::test {
namespace {

using ::testing::ElementsAre;

TEST(ProgramEndTest, TheApplicationDestroysTheTablesThenTheSessionEnds) {
    Script script;
    for (const char* file : {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"})
        script.tables[file].records = 1;
    // Made before the application, as the program makes it, so that it outlives it.
    TSession session([&script] { return std::make_unique<ScriptedEngine>(script); });
    {
        forms::TApplication application("tables_program_end_tests");
        for (const char* file : {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"}) {
            auto table = std::make_unique<TTable>(&application);
            table->SetTableName(file);
            table->SetDatabaseName("Vorn2002");
            application.Insert(std::move(table))->Open();
        }
        script.log.clear();
    }
    EXPECT_THAT(script.log, ElementsAre("CloseCursor TakipData4.DB", "CloseCursor TakipData2.DB",
                                        "CloseCursor TakipData.DB", "CloseDatabase", "Exit"));
    EXPECT_FALSE(session.Started());
}

TEST(ProgramEndTest, ASessionGoneBeforeTheApplicationIsLeftAlone) {
    Script script;
    forms::TApplication application("tables_program_end_tests");
    {
        TSession session([&script] { return std::make_unique<ScriptedEngine>(script); });
        session.Start();
    }
    EXPECT_EQ(script.exits, 1);
    // The application's exit procedures run at the end of this scope and must not
    // reach the destroyed session; the sanitizer build catches it if they do.
}

TEST(ProgramEndTest, WithoutAnApplicationOnlyTheExplicitEndEndsTheSession) {
    Script script;
    TSession session([&script] { return std::make_unique<ScriptedEngine>(script); });
    session.Start();
    EXPECT_EQ(script.exits, 0);
    session.End();
    EXPECT_EQ(script.exits, 1);
}

} // namespace
} // namespace tables::test
