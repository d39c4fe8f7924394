/*
 * Takes the alias file through loading, editing and saving against real files in a temporary
 * folder. The fixture points HOME and the XDG folders there, so a test chooses the configuration
 * by writing a system file under etc, a user file under home/.config, or both. Edits follow the
 * order LoadForEditing, Set or Remove, Save, and the tests then read the files back to see which
 * one was written. The last test needs no files, as it checks single words.
 */
#include "engine/AliasFile.h"

#include "ScopedEnv.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using engine::AliasFile;

// The alias file as a tool sees it, with its own HOME and XDG folders.
class AliasFileTest : public testing::Test {
protected:
    void SetUp() override {
        env_.IsolateConfiguration(folder_ / "home", folder_ / "etc");
        // Made up front because symlink() does not create parent folders, and one test puts a link
        // where the user's file would be.
        std::filesystem::create_directories(folder_ / "home/.config/dbengine");
        std::filesystem::create_directories(folder_ / "etc/dbengine");
    }

    std::string UserFile() const { return folder_ / "home/.config/dbengine/aliases.conf"; }

    // Members are destroyed in reverse order, so env_ goes before the folder its variables point
    // into.
    TempFolder folder_;
    ScopedEnv env_;
};

TEST_F(AliasFileTest, LoadReadsTheConfigurationInEffectAndFindsIgnoringCase) {
    folder_.Write("etc/dbengine/aliases.conf", "[System]\nPATH = /srv\n");
    AliasFile file;
    std::string error;
    ASSERT_TRUE(file.Load(&error)) << error;
    ASSERT_EQ(file.Aliases().size(), 1u);
    const std::optional<engine::AliasDescription> alias = file.Find("SYSTEM");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->name, "System");
    EXPECT_EQ(alias->Param("path"), "/srv");
    EXPECT_FALSE(file.Find("Other"));

    // The second line has no '=', and the same object that loaded well before must now report it.
    folder_.Write("etc/dbengine/aliases.conf", "[System]\nPATH\n");
    EXPECT_FALSE(file.Load(&error));
    EXPECT_EQ(error, "The alias configuration file is not well formed. (" +
                         (folder_ / "etc/dbengine/aliases.conf") +
                         "; line 2: expected '[ALIAS]' or 'KEY = VALUE')");
}

TEST_F(AliasFileTest, EditingStartsFromTheSystemFileAndWritesTheUsersOwn) {
    folder_.Write("etc/dbengine/aliases.conf", "# system\n[System]\nPATH = /srv\n");
    AliasFile file;
    std::string error;
    ASSERT_TRUE(file.LoadForEditing(&error)) << error;
    file.Set("Vorn2002", "PATH", "/data");
    ASSERT_TRUE(file.Save(&error)) << error;
    EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"),
              "# system\n[System]\nPATH = /srv\n\n[Vorn2002]\nPATH = /data\n");
    EXPECT_EQ(folder_.Read("etc/dbengine/aliases.conf"), "# system\n[System]\nPATH = /srv\n");
}

TEST_F(AliasFileTest, SavingFollowsALinkAndKeepsIt) {
    folder_.Write("shared.conf", "[A]\nPATH = /a\n");
    ASSERT_EQ(::symlink((folder_ / "shared.conf").c_str(), UserFile().c_str()), 0);
    AliasFile file;
    std::string error;
    ASSERT_TRUE(file.LoadForEditing(&error)) << error;
    // Finds [A] in spite of the case; the second call returns false because the alias is already
    // gone.
    EXPECT_TRUE(file.Remove("a"));
    EXPECT_FALSE(file.Remove("a"));
    ASSERT_TRUE(file.Save(&error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(UserFile()));
    // Removing the only alias leaves no bytes, and the empty result lands in the link's target.
    EXPECT_EQ(folder_.Read("shared.conf"), "");
}

TEST_F(AliasFileTest, ABrokenFileIsNotEditedAndNoPlaceIsAnError) {
    folder_.Write("home/.config/dbengine/aliases.conf", "[A]\noops\n");
    AliasFile file;
    std::string error;
    EXPECT_FALSE(file.LoadForEditing(&error));
    EXPECT_EQ(error, UserFile() + ":2: expected '[ALIAS]' or 'KEY = VALUE'; the file is left as it is");

    // With HOME gone as well, none of the variables in the message gives a place to write.
    env_.Unset("HOME");
    EXPECT_FALSE(file.LoadForEditing(&error));
    EXPECT_EQ(error, "no place for the configuration: set DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME");
}

TEST(AliasFileWords, OnlyWordsThatStayOnTheirLineAreValid) {
    EXPECT_TRUE(AliasFile::IsValidAliasName("Vorn2002"));
    EXPECT_FALSE(AliasFile::IsValidAliasName("A]"));
    EXPECT_TRUE(AliasFile::IsValidKey("USER NAME"));
    // Written out, such a key would be split at its own '=' and read back as A.
    EXPECT_FALSE(AliasFile::IsValidKey("A=B"));
    EXPECT_TRUE(AliasFile::IsValidValue(""));
    EXPECT_FALSE(AliasFile::IsValidValue("a\nb"));
}

} // namespace
