#include "HandMadeTable.h"
#include "PxWriter.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "ToolRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using tables::test::PxWriter;

// Runs the built dbengine tool with its own HOME and XDG folders inside `folder`.
class DbengineToolTest : public testing::Test {
protected:
    void SetUp() override {
        env_.IsolateConfiguration(folder_ / "home", folder_ / "etc");
        std::filesystem::create_directories(folder_ / "data");
    }

    ToolRun Tool(const std::vector<std::string>& args, const std::string& input = {}) {
        return runner_.Run(args, input);
    }
    ToolRun Fed(const std::vector<std::string>& args, const std::string& redirect) {
        return runner_.Fed(args, redirect);
    }
    ToolRun FedBy(const std::string& feeder, const std::vector<std::string>& args) {
        return runner_.Fed(args, {}, feeder);
    }

    std::string UserFile() const { return folder_ / "home/.config/dbengine/aliases.conf"; }

    TempFolder folder_;
    ScopedEnv env_;
    ToolRunner runner_{folder_};
};

TEST_F(DbengineToolTest, SetShowListRemoveKeepCommentsAndOtherAliases) {
    std::filesystem::create_directories(folder_ / "home/.config/dbengine");
    TempFolder::WriteFile(UserFile(), "# kept\n[Other]\nPATH = /other ; not a comment\n");
    ASSERT_EQ(::chmod(UserFile().c_str(), 0640), 0);

    ToolRun run = Tool({"set", "Vorn2002", "PATH=" + (folder_ / "data"), "TYPE=STANDARD"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Tool({"list"}).out, "Other\nVorn2002\n");
    EXPECT_EQ(Tool({"show", "VORN2002"}).out,
              "[Vorn2002]\nPATH = " + (folder_ / "data") + "\nTYPE = STANDARD\n");
    ASSERT_EQ(Tool({"set", "vorn2002", "type=standard"}).exit_code, 0);
    ASSERT_EQ(Tool({"remove", "Other"}).exit_code, 0);
    EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"),
              "# kept\n[Vorn2002]\nPATH = " + (folder_ / "data") + "\nTYPE = standard\n");

    struct stat info {};
    ASSERT_EQ(::stat(UserFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing is left behind beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "home/.config/dbengine"), {}), 1);

    run = Tool({"show", "Missing"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "dbengine: Unknown alias. (Missing)\n");
    EXPECT_EQ(Tool({"remove", "Missing"}).exit_code, 1);
}

TEST_F(DbengineToolTest, FirstSetCarriesTheSystemAliasesIntoTheUsersFile) {
    std::filesystem::create_directories(folder_ / "etc/dbengine");
    folder_.Write("etc/dbengine/aliases.conf", "[System]\nPATH = /srv\n");
    EXPECT_EQ(Tool({"list"}).out, "System\n");
    ASSERT_EQ(Tool({"set", "Mine", "PATH=/mine"}).exit_code, 0);
    EXPECT_EQ(Tool({"list"}).out, "System\nMine\n");
    EXPECT_EQ(folder_.Read("etc/dbengine/aliases.conf"), "[System]\nPATH = /srv\n");
}

TEST_F(DbengineToolTest, RefusesBadInputAndLeavesABrokenFileAlone) {
    EXPECT_EQ(Tool({"set", "A", "NOEQUALS"}).exit_code, 1);
    EXPECT_EQ(Tool({"set", "A]", "PATH=/x"}).exit_code, 1);

    std::filesystem::create_directories(folder_ / "home/.config/dbengine");
    const std::string broken = "[A]\nPATH = /a\noops\n";
    TempFolder::WriteFile(UserFile(), broken);
    ToolRun run = Tool({"set", "A", "PATH=/b"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(UserFile() + ":3: "), std::string::npos) << run.err;
    EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"), broken);
    run = Tool({"list"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;

    const std::string huge = "[A]\nPATH = /a\n#" + std::string(1024 * 1024, ' ') + "\n";
    TempFolder::WriteFile(UserFile(), huge);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"set", "A", "PATH=/b"}}) {
        run = Tool(command);
        EXPECT_EQ(run.exit_code, 1) << command.front();
        EXPECT_NE(run.err.find(UserFile() + ": File too large"), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"), huge);
}

TEST_F(DbengineToolTest, CountPrintsOneLinePerTableAndFailsWhenOneDoesNotOpen) {
    ASSERT_EQ(Tool({"set", "Vorn2002", "PATH=" + (folder_ / "data")}).exit_code, 0);
    ASSERT_TRUE(PxWriter::Create(folder_ / "data/TAKIPDATA.DB", 1234));
    ASSERT_TRUE(PxWriter::Create(folder_ / "data/TakipData2.DB", 0));
    ASSERT_TRUE(PxWriter::Create(folder_ / "data/TakipData4.DB", 3, PxWriter::Options{"s3cret", 70}));
    const ImmutableFile read_only(folder_ / "data/TakipData2.DB");

    ToolRun run = Tool({"count", "Vorn2002", "TakipData.DB", "TakipData2.DB", "TakipData4.DB"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "TakipData.DB\t1234\nTakipData2.DB\t0\nTakipData4.DB\t-1\n");
    EXPECT_NE(run.err.find("TakipData4.DB: The table is password-protected"), std::string::npos) << run.err;

    run = Tool({"count", "--password-stdin", "Vorn2002", "TakipData.DB", "TakipData4.DB"},
               "wrong\r\n\ns3cret\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t1234\nTakipData4.DB\t3\n");
    EXPECT_EQ(run.err, "");

    // A name with a slash is a folder rather than an alias.
    run = Tool({"count", folder_ / "data", "TakipData2.DB", "Missing.DB"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "TakipData2.DB\t0\nMissing.DB\t-1\n");
    // The text is the monitor's, lines joined by CR LF as in its error box.
    EXPECT_EQ(run.err,
              "dbengine: Missing.DB: Table does not exist.\r\n" + (folder_ / "data/Missing.DB") + "\n");
}

TEST_F(DbengineToolTest, CountWithAnUnknownAliasGivesMinusOneForEveryTable) {
    const ToolRun run = Tool({"count", "Vorn2002", "TakipData.DB", "TakipData2.DB"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "TakipData.DB\t-1\nTakipData2.DB\t-1\n");
    EXPECT_NE(run.err.find("Vorn2002: Unknown alias."), std::string::npos) << run.err;
}

TEST_F(DbengineToolTest, OverlongPasswordIsRefusedWithoutShowingIt) {
    const ToolRun run =
        Tool({"count", "--password-stdin", folder_ / "data", "T.DB"}, "ok\n" + std::string(256, 'q') + "\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "dbengine: the password on line 2 has 256 bytes or more\n");
    EXPECT_EQ(run.out, "");
}

// Standard input that never ends, or ends only after gigabytes, ends the command at the
// first line too long or too many, with a message that shows no password.
TEST_F(DbengineToolTest, PasswordInputIsBounded) {
    ASSERT_TRUE(PxWriter::Create(folder_ / "data/T.DB", 3, PxWriter::Options{"s3cret", 70}));
    const std::vector<std::string> count = {"count", "--password-stdin", folder_ / "data", "T.DB"};
    ToolRun run = Fed(count, "</dev/zero");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "dbengine: the password on line 1 has 256 bytes or more\n");
    run = FedBy("yes secret", count);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "dbengine: more than 1000 lines of passwords\n");
    EXPECT_EQ(run.out, "");
    run = Tool(count, "ab\ncd" + std::string(1, '\0') + "e\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "dbengine: the password on line 2 holds a zero byte\n");

    // The most lines there may be, the right password last among repeated wrong ones.
    std::string many;
    for (int i = 1; i < 1000; ++i) {
        many += "wrong" + std::to_string(i % 10) + "\n";
    }
    run = Tool(count, many + "s3cret");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "T.DB\t3\n");
}

// A name holding "/", ":" or "\\" is a folder wherever a database is opened by name, so
// an alias of that name could never be opened: it is not written, and one already in
// the file is read, warned of, and can still be removed.
TEST_F(DbengineToolTest, AliasNamesTakenAsFoldersAreRefusedAndWarnedOf) {
    for (const char* name : {"a/b", "C:", "x\\y", "/srv/vorn"}) {
        const ToolRun run = Tool({"set", name, "PATH=/x"});
        EXPECT_EQ(run.exit_code, 1) << name;
        EXPECT_EQ(run.err, std::string("dbengine: refused: '") + name +
                               "' holds '/', ':' or '\\', so it is taken as a folder and an alias of that "
                               "name can never be opened\n");
    }
    EXPECT_FALSE(std::filesystem::exists(UserFile()));

    std::filesystem::create_directories(folder_ / "home/.config/dbengine");
    TempFolder::WriteFile(UserFile(), "[Vorn2002]\nPATH = /a\n[old/name]\nPATH = /b\n");
    ToolRun run = Tool({"list"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Vorn2002\nold/name\n");
    EXPECT_EQ(run.err, "dbengine: warning: 'old/name' holds '/', ':' or '\\', so it is taken as a folder and "
                       "an alias of that name can never be opened\n");
    run = Tool({"show", "old/name"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("warning: 'old/name'"), std::string::npos) << run.err;
    EXPECT_EQ(Tool({"show", "Vorn2002"}).err, "");
    ASSERT_EQ(Tool({"remove", "old/name"}).exit_code, 0);
    EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"), "[Vorn2002]\nPATH = /a\n");
}

// Under a memory limit that a small file fits in, a large one fails list and set with a
// message and exit code 1 instead of an abort on std::bad_alloc, and the file stays.
TEST_F(DbengineToolTest, RunningOutOfMemoryIsAFailureNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    std::filesystem::create_directories(folder_ / "home/.config/dbengine");
    std::string big;
    for (int i = 0; big.size() < 1000 * 1000; ++i) {
        big += "[A" + std::to_string(i) + "]\nPATH = /x\n";
    }
    // The tool's own needs grow with the libraries it loads, so the limit is found rather
    // than fixed: a little above the least that a small file runs in, and far below what
    // the large one needs.
    TempFolder::WriteFile(UserFile(), "[A1]\nPATH = /x\n");
    int least_kib = 8000;
    while (least_kib < 512000 &&
           FedBy("ulimit -v " + std::to_string(least_kib) + "; :", {"list"}).exit_code != 0) {
        least_kib += 4000;
    }
    const std::string limit = "ulimit -v " + std::to_string(least_kib + 8000) + ";";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"set", "A1", "PATH=/y"}}) {
        TempFolder::WriteFile(UserFile(), "[A1]\nPATH = /x\n");
        ToolRun run = FedBy(limit + " :", command);
        EXPECT_EQ(run.exit_code, 0) << command.front() << " needs more than the limit: " << run.err;
        TempFolder::WriteFile(UserFile(), big);
        run = FedBy(limit + " :", command);
        EXPECT_EQ(run.exit_code, 1) << command.front();
        EXPECT_EQ(run.err, "dbengine: out of memory\n") << command.front();
        EXPECT_EQ(folder_.Read("home/.config/dbengine/aliases.conf"), big);
    }
}

} // namespace
