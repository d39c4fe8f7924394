#include "ScopedEnv.h"
#include "TempFolder.h"
#include "Unprivileged.h"
#include "engine/AliasFile.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine::AliasFile;

// Edits of one alias file named by DBENGINE_CONFIG, as the tool makes them.
class AliasFileEditTest : public testing::Test {
protected:
    void SetUp() override {
        env_.IsolateConfiguration(folder_ / "home", folder_ / "etc");
        std::filesystem::create_directories(folder_ / "conf");
        env_.Set("DBENGINE_CONFIG", File());
    }

    std::string File() const { return folder_ / "conf/aliases.conf"; }

    // Sets one parameter the way `dbengine set` does; returns the error, empty on success.
    static std::string Edit(const std::string& alias, const std::string& key, const std::string& value) {
        AliasFile file;
        std::string error;
        if (!file.LoadForEditing(&error)) {
            return error;
        }
        file.Set(alias, key, value);
        return file.Save(&error) ? std::string() : error;
    }

    TempFolder folder_;
    ScopedEnv env_;
};

// Four tools editing side by side each wait for the one before, so every alias stays.
TEST_F(AliasFileEditTest, ParallelEditsLoseNothing) {
    folder_.Write("edits.sh", "for n in 1 2 3 4; do\n"
                              "  (for i in $(seq 1 50); do \"$1\" set A${n}_$i PATH=/v$i || exit 1; done) &\n"
                              "done\n"
                              "failed=0\n"
                              "for job in 1 2 3 4; do wait -n || failed=1; done\n"
                              "exit $failed\n");
    const int status = std::system(("bash '" + (folder_ / "edits.sh") + "' '" DBENGINE_TOOL "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    AliasFile file;
    std::string error;
    ASSERT_TRUE(file.Load(&error)) << error;
    std::size_t keys = 0;
    for (const engine::AliasDescription& alias : file.Aliases()) {
        keys += alias.params.size();
    }
    EXPECT_EQ(file.Aliases().size(), 200u);
    EXPECT_EQ(keys, 200u);
    // Nothing is left behind beside the file: the lock is taken on the folder itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "conf"), {}), 1);
    EXPECT_EQ(file.Find("A3_50")->Param("PATH"), "/v50");
}

// Root editing another user's file leaves it that user's, with its mode, so that the
// user's monitor can still read it.
TEST_F(AliasFileEditTest, OwnerGroupAndModeAreKept) {
    folder_.Write("conf/aliases.conf", "[A]\nPATH = /a\n");
    ASSERT_EQ(::chmod(File().c_str(), 0600), 0);
    const passwd* nobody = ::getpwnam("nobody");
    const bool as_root = ::geteuid() == 0 && nobody != nullptr;
    if (as_root) {
        ASSERT_EQ(::chown(File().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(File().c_str(), &before), 0);
    EXPECT_EQ(Edit("B", "PATH", "/b"), "");
    struct stat after {};
    ASSERT_EQ(::stat(File().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced in one step";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    if (!as_root) {
        GTEST_SKIP() << "only root can give a file to another user; owner checked for this user only";
    }
}

// Hard links would be split by the rename: such a file is refused, and both names
// keep the old text.
TEST_F(AliasFileEditTest, AFileWithHardLinksIsLeftAsItIs) {
    folder_.Write("conf/aliases.conf", "[A]\nPATH = /a\n");
    ASSERT_EQ(::link(File().c_str(), (folder_ / "other.conf").c_str()), 0);
    EXPECT_EQ(Edit("A", "PATH", "/b"),
              "cannot edit " + File() +
                  ": it has 2 hard links, which replacing it would split; the file is "
                  "left as it is");
    EXPECT_EQ(folder_.Read("conf/aliases.conf"), "[A]\nPATH = /a\n");
    EXPECT_EQ(folder_.Read("other.conf"), "[A]\nPATH = /a\n");
}

// A link is followed to the file it names, through relative links too, and a dangling
// one gets the file it names, folder and all; the links stay links.
TEST_F(AliasFileEditTest, LinksAreFollowedAndADanglingOneGetsItsTarget) {
    ASSERT_EQ(::symlink("../shared/deep/aliases.conf", File().c_str()), 0);
    EXPECT_EQ(Edit("A", "PATH", "/a"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(folder_.Read("shared/deep/aliases.conf"), "[A]\nPATH = /a\n");

    ASSERT_EQ(::symlink("deep/aliases.conf", (folder_ / "shared/hop.conf").c_str()), 0);
    env_.Set("DBENGINE_CONFIG", folder_ / "shared/hop.conf");
    EXPECT_EQ(Edit("A", "TYPE", "STANDARD"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "shared/hop.conf"));
    EXPECT_EQ(folder_.Read("shared/deep/aliases.conf"), "[A]\nPATH = /a\nTYPE = STANDARD\n");
}

// Permission bits decide, for a user whom they bind: a file the user may not write is
// not replaced although the folder would allow it, a file the user may not read says
// why, and a folder that takes no new file fails the edit with the reason.
TEST_F(AliasFileEditTest, PermissionsAreHonouredAndEveryRefusalSaysWhy) {
    folder_.Write("conf/aliases.conf", "[A]\nPATH = /a\n");
    const std::string file = File();
    const std::string folder = folder_ / "conf";
    const std::optional<std::string> report = AsUnprivileged(folder_.Path(), [&]() -> std::string {
        ::chmod(file.c_str(), 0444);
        std::string error = Edit("A", "PATH", "/b");
        if (error != "cannot edit " + file + ": Permission denied") {
            return "read-only file: " + error;
        }
        ::chmod(file.c_str(), 0200);
        error = Edit("A", "PATH", "/b");
        if (error != "cannot read " + file + ": Permission denied") {
            return "unreadable file: " + error;
        }
        AliasFile reader;
        if (reader.Load(&error) || error.find(": Permission denied") == std::string::npos) {
            return "unreadable file, read: " + error;
        }
        ::chmod(file.c_str(), 0644);
        ::chmod(folder.c_str(), 0555);
        error = Edit("A", "PATH", "/b");
        ::chmod(folder.c_str(), 0755);
        if (error != "cannot create a file beside " + file + ": Permission denied") {
            return "read-only folder: " + error;
        }
        return {};
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
    EXPECT_EQ(folder_.Read("conf/aliases.conf"), "[A]\nPATH = /a\n");
}

} // namespace
