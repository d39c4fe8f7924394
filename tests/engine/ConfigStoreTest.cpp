/*
 * Checks how the configuration file is chosen, read and reported. ConfigLocation turns the
 * environment into an ordered list of candidate paths, and ConfigStore::Load reads the first one
 * that exists, while LoadFile takes a given path and skips that choice. Failures return a code and
 * leave their details on an ErrorStack, whose entries count from one. The fixture isolates the
 * environment, and tests then change single variables to move the choice.
 */
#include "config/ConfigStore.h"

#include "ErrorStack.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "config/ConfigLocation.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using engine::ConfigStore;
using engine::ErrorStack;
namespace code = engine::code;

// Each test gets its own HOME and XDG folders, so that no real configuration leaks in.
class ConfigStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // Two system folders with a relative entry between them: XDG base folders must be
        // absolute, so the middle one has to be skipped without losing the one after it.
        env_.IsolateConfiguration(folder_ / "home",
                                  (folder_ / "sys1") + ":relative/ignored:" + (folder_ / "sys2"));
    }

    // Writes an aliases.conf with one alias named `alias` into `config_folder`.
    std::string WriteConfig(const std::string& config_folder, const std::string& alias) {
        const std::string path = config_folder + "/dbengine/aliases.conf";
        std::filesystem::create_directories(config_folder + "/dbengine");
        TempFolder::WriteFile(path, "[" + alias + "]\nPATH = /data/" + alias + "\n");
        return path;
    }

    // Uses a new store for each call, so nothing is carried over from an earlier load. Having no
    // file at all is expected to load as Ok with no aliases, shown here as "(none)". The first
    // alias is enough to tell the files apart, since each holds just one.
    std::string LoadedAlias() {
        ConfigStore store;
        ErrorStack errors;
        EXPECT_EQ(store.Load(errors), code::Ok);
        return store.Aliases().empty() ? std::string("(none)") : store.Aliases().front().name;
    }

    TempFolder folder_;
    ScopedEnv env_;
};

TEST_F(ConfigStoreTest, CandidatesFollowTheXdgRules) {
    EXPECT_EQ(engine::ConfigLocation::Candidates(),
              (std::vector<std::string>{folder_ / "home/.config/dbengine/aliases.conf",
                                        folder_ / "sys1/dbengine/aliases.conf",
                                        folder_ / "sys2/dbengine/aliases.conf"}));
    // This takes the place of HOME/.config at the head of the list.
    env_.Set("XDG_CONFIG_HOME", folder_ / "xdg");
    EXPECT_EQ(engine::ConfigLocation::Candidates().front(), folder_ / "xdg/dbengine/aliases.conf");
    // A file named outright is the only candidate, and it is also the one that edits go to.
    env_.Set("DBENGINE_CONFIG", folder_ / "named.conf");
    EXPECT_EQ(engine::ConfigLocation::Candidates(), (std::vector<std::string>{folder_ / "named.conf"}));
    EXPECT_EQ(engine::ConfigLocation::UserFile(), folder_ / "named.conf");
}

// Files are added from the lowest rank upwards, so each new one has to win over those already
// there.
TEST_F(ConfigStoreTest, TheFirstFileThatExistsWins) {
    EXPECT_EQ(LoadedAlias(), "(none)");
    WriteConfig(folder_ / "sys2", "FromSys2");
    EXPECT_EQ(LoadedAlias(), "FromSys2");
    WriteConfig(folder_ / "sys1", "FromSys1");
    EXPECT_EQ(LoadedAlias(), "FromSys1");
    WriteConfig(folder_ / "home/.config", "FromHome");
    EXPECT_EQ(LoadedAlias(), "FromHome");
    env_.Set("XDG_CONFIG_HOME", folder_ / "xdg");
    // The user's place has moved to xdg, which holds no file yet. The one under home/.config no
    // longer counts, so the choice falls to sys1 rather than FromHome.
    EXPECT_EQ(LoadedAlias(), "FromSys1");
    WriteConfig(folder_ / "xdg", "FromXdgHome");
    EXPECT_EQ(LoadedAlias(), "FromXdgHome");
    folder_.Write("named.conf", "[Named]\nPATH=/n\n");
    env_.Set("DBENGINE_CONFIG", folder_ / "named.conf");
    EXPECT_EQ(LoadedAlias(), "Named");
    // A named file that does not exist means no aliases, not a fall-back to the others.
    env_.Set("DBENGINE_CONFIG", folder_ / "missing.conf");
    EXPECT_EQ(LoadedAlias(), "(none)");
}

TEST_F(ConfigStoreTest, ParseErrorNamesFileAndLine) {
    folder_.Write("bad.conf", "[Vorn2002]\nPATH = /x\nthis line is wrong\n");
    env_.Set("DBENGINE_CONFIG", folder_ / "bad.conf");
    ConfigStore store;
    ErrorStack errors;
    EXPECT_EQ(store.Load(errors), code::ConfigSyntax);
    // Guards the dereferences below. One fault makes two entries: the first names the file, the
    // second the line and what was expected there.
    ASSERT_NE(errors.Entry(2), nullptr);
    EXPECT_EQ(errors.Entry(1)->code, code::ConfigSyntax);
    EXPECT_EQ(errors.Entry(1)->context, folder_ / "bad.conf");
    EXPECT_EQ(errors.Entry(2)->context, "line 3: expected '[ALIAS]' or 'KEY = VALUE'");
    // The alias above the wrong line is well formed, but a file with a fault yields none of its
    // aliases.
    EXPECT_TRUE(store.Aliases().empty());
}

TEST_F(ConfigStoreTest, UnreadableFileFailsWithTheSystemsError) {
    // A folder in the file's place exists but cannot be read as a file, which gives a dependable
    // failure even for root, whom permission bits would not stop.
    std::filesystem::create_directories(folder_ / "adir.conf");
    env_.Set("DBENGINE_CONFIG", folder_ / "adir.conf");
    ConfigStore store;
    ErrorStack errors;
    EXPECT_EQ(store.Load(errors), code::ConfigUnreadable);
    ASSERT_NE(errors.Entry(1), nullptr);
    EXPECT_EQ(errors.Entry(1)->native_code, EISDIR);
    EXPECT_EQ(errors.Entry(1)->context, folder_ / "adir.conf");
}

// A well-formed file padded with comments to the limit is read; one byte more and it is
// refused unread, with the system's error for a file too large.
TEST_F(ConfigStoreTest, FileOverOneMebibyteIsRefused) {
    const std::string alias = "[Vorn2002]\nPATH=/x\n";
    // The alias takes 19 bytes, and the 2 taken off are the '#' and the closing line break: 19 + 1
    // + 1048555 + 1 = 1048576, exactly one mebibyte.
    const std::string padded = alias + "#" + std::string(1024 * 1024 - alias.size() - 2, ' ') + "\n";
    folder_.Write("limit.conf", padded);
    folder_.Write("over.conf", padded + "\n");
    ConfigStore store;
    ErrorStack errors;
    ASSERT_EQ(store.LoadFile(folder_ / "limit.conf", errors), code::Ok);
    EXPECT_NE(store.Find("Vorn2002"), nullptr);
    EXPECT_EQ(store.LoadFile(folder_ / "over.conf", errors), code::ConfigUnreadable);
    ASSERT_NE(errors.Entry(1), nullptr);
    EXPECT_EQ(errors.Entry(1)->native_code, EFBIG);
    EXPECT_EQ(errors.Entry(1)->context, folder_ / "over.conf");
    // The same store held Vorn2002 from the first load, so a refused file also clears what was
    // there before.
    EXPECT_TRUE(store.Aliases().empty());
}

// An alias whose name is taken as a folder can never be opened, but a file that has one
// is still the configuration: the monitor's alias beside it is found.
TEST_F(ConfigStoreTest, AnAliasNamedLikeAFolderDoesNotSpoilTheFile) {
    folder_.Write("a.conf", "[old/name]\nPATH=/x\n[Vorn2002]\nPATH=/y\n");
    ConfigStore store;
    ErrorStack errors;
    ASSERT_EQ(store.LoadFile(folder_ / "a.conf", errors), code::Ok);
    ASSERT_NE(store.Find("Vorn2002"), nullptr);
    EXPECT_EQ(store.Find("Vorn2002")->Param("PATH"), "/y");
}

TEST_F(ConfigStoreTest, AliasesAreFoundWithoutRegardToCase) {
    folder_.Write("a.conf", "[Vorn2002]\nPATH=/x\n");
    ConfigStore store;
    ErrorStack errors;
    ASSERT_EQ(store.LoadFile(folder_ / "a.conf", errors), code::Ok);
    ASSERT_NE(store.Find("VORN2002"), nullptr);
    // The alias comes back as spelled in the file, not as it was asked for.
    EXPECT_EQ(store.Find("vorn2002")->name, "Vorn2002");
    // The whole name has to match; a mere beginning of it is not enough.
    EXPECT_EQ(store.Find("Vorn200"), nullptr);
    EXPECT_EQ(store.Path(), folder_ / "a.conf");
}

} // namespace
