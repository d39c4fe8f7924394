#include "odbc/OdbcLibrary.h"

#include "ErrorTexts.h"
#include "TempFolder.h"
#include "engine/Engine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace odbctest {
namespace {

using engine::OdbcLibrary;

// Whether the process has a file of that name mapped, which a loaded library has.
bool Mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(file) != std::string::npos;
}

TEST(OdbcLibraryTest, TheInstalledDriverManagerGivesEveryFunctionOnce) {
    std::string why;
    const std::unique_ptr<OdbcLibrary> library = OdbcLibrary::Open("libodbc.so.2", &why);
    ASSERT_NE(library, nullptr) << why;
    EXPECT_NE(library->driver_connect, nullptr);
    EXPECT_NE(engine::LoadOdbc(&why), nullptr) << why;
    EXPECT_EQ(engine::LoadOdbc(&why), engine::LoadOdbc(&why));
}

// Either failure names what could not be had, so the open's message says what to install.
TEST(OdbcLibraryTest, AMissingLibraryOrFunctionIsNamed) {
    struct Case {
        const char* file;
        const char* named;
    };
    for (const Case& c :
         {Case{"libodbc-missing.so.0", "libodbc-missing.so.0"}, Case{"libc.so.6", "SQLAllocHandle"}}) {
        std::string why;
        EXPECT_EQ(OdbcLibrary::Open(c.file, &why), nullptr) << c.file;
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
    }
}

// A folder of Paradox tables is counted without the driver manager: the engine loads it
// only when an ODBC alias is opened. A program of its own, since this one has it loaded.
TEST(OdbcLibraryTest, AParadoxCountNeverLoadsTheDriverManager) {
    if (Mapped("libodbc.so")) {
        GTEST_SKIP() << "this program loaded the driver manager before the case ran";
    }
    TempFolder folder;
    std::unique_ptr<engine::Engine> engine = engine::CreateEngineFor("VornChart");
    ASSERT_EQ(engine->Start(engine::InterfaceVersion, engine::Environment{}), engine::code::Ok);
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    EXPECT_EQ(engine->OpenDatabase({}, folder.Path(), engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                   {}, {}, &database),
              engine::code::Ok)
        << ErrorTexts(*engine, engine::code::Ok, " | ");
    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "TakipData.DB";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    engine->OpenTable(args, &cursor);
    engine->Exit();
    EXPECT_FALSE(Mapped("libodbc.so"));
}

} // namespace
} // namespace odbctest
