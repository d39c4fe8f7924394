#include "engine/FailureText.h"

#include "EngineCore.h"
#include "PxWriter.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// The texts that the monitor's error box and dbengine show for each way the engine gets
// stuck: each names what was looked at and why it did not serve.
namespace {

namespace code = engine::code;
using tables::test::PxWriter;

constexpr const char* StartSentence = "An error occurred while attempting to initialize the Borland Database "
                                      "Engine (error $";

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\r\n") + line;
    }
    return text;
}

std::string EngineText(engine::Engine& engine, engine::Result result) {
    std::string text;
    engine.GetErrorText(result, &text);
    return text;
}

class FailureTextTest : public testing::Test {
protected:
    void SetUp() override { env_.IsolateConfiguration(folder_ / "home", folder_ / "etc"); }

    // Starts the engine over an alias file that names the folder "data".
    void StartWithData() {
        std::filesystem::create_directories(folder_ / "data");
        folder_.Write("aliases.conf", "[Vorn2002]\nPATH = " + (folder_ / "data") + "\n");
        env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
        ASSERT_EQ(engine_.Start(engine::InterfaceVersion, {}), code::Ok);
        ASSERT_EQ(engine_.OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadOnly, engine::ShareMode::Shared,
                                       {}, {}, &database_),
                  code::Ok);
    }

    // The failure text of opening `table`; empty when it opened.
    std::string OpenFailure(const std::string& table) { return OpenFailure(table, engine_); }
    std::string OpenFailure(const std::string& table, engine::Engine& engine) {
        engine::OpenTableArgs args;
        args.database = database_;
        args.table_name = table;
        args.open_mode = engine::OpenMode::ReadOnly;
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        const engine::Result result = engine.OpenTable(args, &cursor);
        engine.CloseCursor(&cursor);
        return result == code::Ok ? std::string() : engine::FailureText(engine, result);
    }

    TempFolder folder_;
    ScopedEnv env_;
    engine::EngineCore engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
};

// With no alias file anywhere, the text names each file looked for, first one first,
// and the command that makes one.
TEST_F(FailureTextTest, NoAliasFileNamesTheFilesLookedForAndTheCommandThatMakesOne) {
    ASSERT_EQ(engine_.Start(engine::InterfaceVersion, {}), code::Ok);
    const engine::Result result = engine_.OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                                       engine::ShareMode::Shared, {}, {}, &database_);
    ASSERT_EQ(result, code::UnknownAlias);
    EXPECT_EQ(engine::FailureText(engine_, result),
              Lines({EngineText(engine_, code::UnknownAlias), "Vorn2002",
                     "no alias configuration file; looked for:",
                     folder_ / "home/.config/dbengine/aliases.conf", folder_ / "etc/dbengine/aliases.conf",
                     "make one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables"}));
    engine_.Exit();
}

// With a file that lacks the alias, the text names the file and the command that adds
// it, the name quoted for the shell where it needs to be.
TEST_F(FailureTextTest, AnAliasMissingFromTheFileNamesTheFileAndTheCommandThatAddsIt) {
    StartWithData();
    for (const auto& [name, word] : {std::pair<std::string, std::string>{"Vorn2003", "Vorn2003"},
                                     {"Team's Data", "'Team'\\''s Data'"}}) {
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        const engine::Result result = engine_.OpenDatabase(name, {}, engine::OpenMode::ReadOnly,
                                                           engine::ShareMode::Shared, {}, {}, &database);
        ASSERT_EQ(result, code::UnknownAlias) << name;
        EXPECT_EQ(engine::FailureText(engine_, result),
                  Lines({EngineText(engine_, code::UnknownAlias), name, folder_ / "aliases.conf",
                         "add it with: dbengine set " + word + " TYPE=STANDARD PATH=/folder/of/the/tables"}));
    }
    engine_.Exit();
}

// A file that is there but cannot serve fails the start; the text after the start's own
// sentence gives the file, and the line and fault or the system's reason.
TEST_F(FailureTextTest, ABrokenAliasFileGivesItsPathLineAndReason) {
    struct Case {
        const char* name;
        const char* content; // null: the file is a folder, which no one can read as a file
        std::string after_path;
    };
    const Case cases[] = {
        {"malformed line", "[Vorn2002]\nPATH = /x\nnot a setting\n",
         "line 3: expected '[ALIAS]' or 'KEY = VALUE'"},
        {"unreadable file", nullptr, "Is a directory"},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ / (std::string(c.name) + ".conf");
        if (c.content != nullptr) {
            TempFolder::WriteFile(path, c.content);
        } else {
            std::filesystem::create_directories(path);
        }
        env_.Set("DBENGINE_CONFIG", path);
        engine::EngineCore engine;
        const engine::Result result = engine.Start(engine::InterfaceVersion, {});
        ASSERT_NE(result, code::Ok) << c.name;
        const std::string text = engine::StartFailureText(engine, result);
        EXPECT_EQ(text.rfind(StartSentence, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.find("\r\n") + 2), Lines({EngineText(engine, result), path, c.after_path}))
            << c.name;
    }
}

TEST_F(FailureTextTest, AnUnreadableAliasFileGivesThePermissionRefused) {
    folder_.Write("aliases.conf", "[Vorn2002]\nPATH = /x\n");
    ASSERT_EQ(::chmod((folder_ / "aliases.conf").c_str(), 0), 0);
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
    const std::optional<std::string> report = AsUnprivileged(folder_.Path(), [&]() -> std::string {
        engine::EngineCore engine;
        const engine::Result result = engine.Start(engine::InterfaceVersion, {});
        const std::string text = engine::StartFailureText(engine, result);
        const std::string tail = "\r\n" + (folder_ / "aliases.conf") + "\r\nPermission denied";
        if (result != code::ConfigUnreadable || text.size() < tail.size() ||
            text.substr(text.size() - tail.size()) != tail) {
            return "start gave " + std::to_string(result) + ": " + text;
        }
        return {};
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
}

// A table that cannot be read says the system's reason after its path.
TEST_F(FailureTextTest, AnUnreadableTableGivesTheSystemsReason) {
    StartWithData();
    ASSERT_EQ(::symlink("LOOP.DB", (folder_ / "data/LOOP.DB").c_str()), 0);
    EXPECT_EQ(OpenFailure("LOOP.DB"), Lines({EngineText(engine_, code::TableUnreadable),
                                             folder_ / "data/LOOP.DB", "Too many levels of symbolic links"}));

    ASSERT_TRUE(PxWriter::Create(folder_ / "data/T.DB", 3));
    ASSERT_EQ(::chmod((folder_ / "data/T.DB").c_str(), 0), 0);
    const std::optional<std::string> report = AsUnprivileged(folder_.Path(), [&]() -> std::string {
        // A forked child has none of the parent's threads, the engine's workers among
        // them, so it counts with an engine of its own.
        engine::EngineCore child;
        if (child.Start(engine::InterfaceVersion, {}) != code::Ok ||
            child.OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadOnly, engine::ShareMode::Shared, {}, {},
                               &database_) != code::Ok) {
            return "the child's engine did not open the database";
        }
        const std::string expected =
            Lines({EngineText(engine_, code::TableUnreadable), folder_ / "data/T.DB", "Permission denied"});
        const std::string text = OpenFailure("T.DB", child);
        return text == expected ? std::string() : text;
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
    engine_.Exit();
}

} // namespace
