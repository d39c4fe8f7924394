#include "EngineFixture.h"

#include <filesystem>
#include <set>
#include <string_view>

namespace {

namespace code = engine::code;
using engine::OpenMode;
using engine::ShareMode;

TEST(EngineStart, SecondStartCountsAsStartedAndNeedsItsOwnExit) {
    ScopedEnv env;
    env.Set("DBENGINE_CONFIG", "/nonexistent/aliases.conf");
    engine::EngineCore engine;
    engine::SessionHandle session{};
    EXPECT_EQ(engine.GetCurrentSession(&session), code::NotStarted);
    EXPECT_EQ(engine.Start(499, {}), code::VersionMismatch);
    EXPECT_EQ(engine.Start(500, engine::Environment{"0009"}), code::Ok);
    EXPECT_EQ(engine.Start(500, engine::Environment{"0009"}), code::AlreadyStarted);
    EXPECT_EQ(engine.GetCurrentSession(&session), code::Ok);
    EXPECT_NE(session, engine::SessionHandle::Null);
    EXPECT_EQ(engine.Exit(), code::Ok);
    EXPECT_EQ(engine.GetCurrentSession(&session), code::Ok);
    EXPECT_EQ(engine.Exit(), code::Ok);
    EXPECT_EQ(engine.GetCurrentSession(&session), code::NotStarted);
    EXPECT_EQ(engine.Exit(), code::NotStarted);
    // No configuration file means no aliases, not a failure.
    EXPECT_EQ(engine.Start(500, {}), code::Ok);
    EXPECT_EQ(engine.GetAliasDescription("Vorn2002", nullptr), code::UnknownAlias);
}

TEST(EngineStart, BrokenConfigurationFailsTheStartAndNamesFileAndLine) {
    TempFolder folder;
    folder.Write("aliases.conf", "[Vorn2002]\nPATH\n");
    ScopedEnv env;
    env.Set("DBENGINE_CONFIG", folder / "aliases.conf");
    engine::EngineCore engine;
    EXPECT_EQ(engine.Start(500, {}), code::ConfigSyntax);
    engine::ErrorEntry entry;
    EXPECT_EQ(engine.GetErrorEntry(1, &entry), code::ConfigSyntax);
    EXPECT_EQ(entry.context, folder / "aliases.conf");
    EXPECT_EQ(engine.GetErrorEntry(2, &entry), code::ConfigSyntax);
    EXPECT_EQ(entry.context.rfind("line 2: ", 0), 0u) << entry.context;
    EXPECT_EQ(engine.GetErrorEntry(3, &entry), code::Ok);
    engine::SessionHandle session{};
    EXPECT_EQ(engine.GetCurrentSession(&session), code::NotStarted);
}

using EngineAliasTest = EngineFixture;

TEST_F(EngineAliasTest, DescriptionGivesTheParametersAsConfigured) {
    engine::AliasDescription description;
    ASSERT_EQ(engine_.GetAliasDescription("VORN2002", &description), code::Ok);
    EXPECT_EQ(description.name, "Vorn2002");
    EXPECT_EQ(description.Param("path"), Data());
    EXPECT_EQ(description.Param("Default Driver"), "PARADOX");
    EXPECT_EQ(description.Param("USER NAME"), std::nullopt);
    EXPECT_EQ(engine_.GetAliasDescription("Vorn2003", &description), code::UnknownAlias);
    // The file that was read, and how to add the alias to it.
    EXPECT_EQ(ErrorContexts(),
              "Vorn2003 | " + (folder_ / "aliases.conf") +
                  " | add it with: dbengine set Vorn2003 TYPE=STANDARD PATH=/folder/of/the/tables");
}

struct DatabaseCase {
    const char* name;
    std::string alias;
    std::string directory; // relative to the test's folder unless absolute
    ShareMode share;
    engine::Result expected;
};

void PrintTo(const DatabaseCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenDatabaseTest : public EngineFixture, public testing::WithParamInterface<DatabaseCase> {};

TEST_P(OpenDatabaseTest, OpensOrSaysWhy) {
    const DatabaseCase& c = GetParam();
    folder_.Write("plain-file", "x");
    const std::string directory =
        c.directory.empty() || c.directory.front() == '/' ? c.directory : folder_ / c.directory;
    engine::DatabaseHandle database = static_cast<engine::DatabaseHandle>(77);
    EXPECT_EQ(engine_.OpenDatabase(c.alias, directory, OpenMode::ReadWrite, c.share, "someone", "ignored",
                                   &database),
              c.expected)
        << ErrorContexts();
    EXPECT_EQ(database == engine::DatabaseHandle::Null, c.expected != code::Ok);
    EXPECT_EQ(engine_.CloseDatabase(&database), code::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenDatabaseTest,
    testing::Values(
        DatabaseCase{"alias", "Vorn2002", "", ShareMode::Shared, code::Ok},
        DatabaseCase{"alias_other_case", "vorn2002", "", ShareMode::Shared, code::Ok},
        DatabaseCase{"alias_wins_over_directory", "Vorn2002", "missing", ShareMode::Shared, code::Ok},
        DatabaseCase{"relative_path_from_config_folder", "Relative", "", ShareMode::Shared, code::Ok},
        DatabaseCase{"directory", "", "data", ShareMode::Shared, code::Ok},
        DatabaseCase{"unknown_alias", "Vorn2003", "", ShareMode::Shared, code::UnknownAlias},
        DatabaseCase{"alias_without_path", "NoPath", "", ShareMode::Shared, code::NoAliasPath},
        DatabaseCase{"missing_directory", "", "missing", ShareMode::Shared, code::DirectoryNotFound},
        DatabaseCase{"file_as_directory", "", "plain-file", ShareMode::Shared, code::DirectoryNotFound},
        DatabaseCase{"nothing_given", "", "", ShareMode::Shared, code::InvalidParameter},
        DatabaseCase{"exclusive", "Vorn2002", "", ShareMode::Exclusive, code::InvalidParameter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineAliasTest, HandlesAreCheckedAndNullOnesAreHarmless) {
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    EXPECT_EQ(engine_.CloseCursor(&cursor), code::Ok);
    EXPECT_EQ(engine_.CloseDatabase(&database), code::Ok);
    EXPECT_EQ(engine_.CloseCursor(nullptr), code::Ok);
    std::int32_t count = 5;
    EXPECT_EQ(engine_.GetRecordCount(static_cast<engine::CursorHandle>(999), &count), code::InvalidHandle);
    cursor = static_cast<engine::CursorHandle>(999);
    EXPECT_EQ(engine_.CloseCursor(&cursor), code::InvalidHandle);
    database = static_cast<engine::DatabaseHandle>(999);
    EXPECT_EQ(engine_.CloseDatabase(&database), code::InvalidHandle);
    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "x.DB";
    EXPECT_EQ(engine_.OpenTable(args, &cursor), code::InvalidHandle);
    EXPECT_EQ(cursor, engine::CursorHandle::Null);
}

TEST(EngineErrorText, EveryCodeHasAShortTextAndItsOwnValueAndName) {
    std::set<engine::Result> values;
    std::set<std::string_view> names;
    for (const engine::CodeEntry& entry : engine::ResultCodes) {
        EXPECT_NE(entry.value, code::Ok) << entry.name;
        EXPECT_TRUE(values.insert(entry.value).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_FALSE(entry.text.empty()) << entry.name;
        EXPECT_LE(entry.text.size(), 128u) << entry.name;
        EXPECT_EQ(engine::ErrorText(entry.value), entry.text) << entry.name;
    }
    EXPECT_TRUE(engine::ErrorText(code::Ok).empty());
    EXPECT_TRUE(engine::ErrorText(0x1234).empty());
    engine::EngineCore engine;
    std::string text;
    EXPECT_EQ(engine.GetErrorText(code::TableNotFound, &text), code::Ok);
    EXPECT_EQ(text, engine::ErrorText(code::TableNotFound));
}

TEST(EngineErrorStack, LongContextsKeepTheirEnd) {
    engine::ErrorStack errors;
    const std::string path = "/" + std::string(300, 'd') + "/TakipData.DB";
    errors.Raise(code::TableNotFound, 2, path);
    ASSERT_NE(errors.Entry(1), nullptr);
    EXPECT_EQ(errors.Entry(1)->context.size(), 128u);
    EXPECT_EQ(errors.Entry(1)->context.substr(0, 3), "...");
    EXPECT_EQ(errors.Entry(1)->context.substr(128 - 13), "/TakipData.DB");
    EXPECT_EQ(errors.Entry(2), nullptr);
    errors.Raise(code::TableGone, 0, "next");
    EXPECT_EQ(errors.Entry(1)->context, "next");
}

} // namespace
