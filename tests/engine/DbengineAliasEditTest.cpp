#include "PxWriter.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "ToolRunner.h"
#include "engine/AliasTypes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

// dbengine's set and unset against the keys each driver takes, its config report, and
// count's reading of a name as a folder.
namespace {

using tables::test::PxWriter;

class DbengineAliasEditTest : public testing::Test {
protected:
    void SetUp() override {
        env_.IsolateConfiguration(folder_ / "home", folder_ / "etc");
        std::filesystem::create_directories(folder_ / "home/.config/dbengine");
    }

    std::string UserFile() const { return folder_ / "home/.config/dbengine/aliases.conf"; }
    std::string FileText() const { return folder_.Read("home/.config/dbengine/aliases.conf"); }

    TempFolder folder_;
    ScopedEnv env_;
    ToolRunner runner_{folder_};
};

struct RefusalCase {
    std::vector<std::string> args;
    std::string message;
};

// Each refusal says what is wrong and writes nothing: the file stays byte for byte, its
// CR LF line breaks and its comments too.
TEST_F(DbengineAliasEditTest, RefusedSetsAndUnsetsLeaveTheFileByteIdentical) {
    const std::string original =
        "; the team's aliases\r\n[Vorn2002]\r\nPATH = /srv/vorn\r\n"
        "[Server]\r\nTYPE = PostgreSQL\r\nSERVER NAME = db\r\n[Odd]\r\nTYPE = DBASE\r\n"
        "[Both]\r\npath = /b\r\nDEFAULT DRIVER = PARADOX\r\n";
    // The types of this build: the ODBC driver can be left out.
    std::string types;
    for (const std::string& type : engine::AliasTypes::Names()) {
        types += (types.empty() ? "" : ", ") + type;
    }
    TempFolder::WriteFile(UserFile(), original);
    const RefusalCase cases[] = {
        {{"set", "Vorn2002", "FOO=bar"},
         "'FOO' is not a key of a STANDARD alias; its keys are TYPE, PATH, DEFAULT DRIVER"},
        {{"set", "New", "PATH=/x", "SERVER NAME=db"},
         "'SERVER NAME' is not a key of a STANDARD alias; its keys are TYPE, PATH, DEFAULT DRIVER"},
        {{"set", "Server", "PATH=/x"},
         "'PATH' is not a key of a PostgreSQL alias; its keys are TYPE, SERVER NAME, PORT, DATABASE NAME, "
         "USER NAME, SCHEMA NAME, SSL MODE, AUTH METHODS, CHANNEL BINDING, CONNECT TIMEOUT, COUNT TIMEOUT, "
         "EXACT COUNT LIMIT"},
        // The TYPE set in the same line is the one the keys are checked against.
        {{"set", "Vorn2002", "TYPE=POSTGRESQL", "PATH=/x"},
         "'PATH' is not a key of a POSTGRESQL alias; its keys are TYPE, SERVER NAME, PORT, DATABASE NAME, "
         "USER NAME, SCHEMA NAME, SSL MODE, AUTH METHODS, CHANNEL BINDING, CONNECT TIMEOUT, COUNT TIMEOUT, "
         "EXACT COUNT LIMIT"},
        // A new TYPE while the alias holds keys that it does not take: nothing is dropped.
        {{"set", "Vorn2002", "TYPE=POSTGRESQL"},
         "the alias 'Vorn2002' holds PATH, which TYPE POSTGRESQL does not take; remove it first: "
         "dbengine unset Vorn2002 PATH"},
        {{"set", "Both", "SERVER NAME=db", "type=PostgreSQL"},
         "the alias 'Both' holds path, DEFAULT DRIVER, which TYPE PostgreSQL does not take; remove them "
         "first: "
         "dbengine unset Both path 'DEFAULT DRIVER'"},
        {{"set", "Vorn2002", "TYPE=BOGUS"}, "no driver for TYPE 'BOGUS'; the types are " + types},
        {{"set", "Odd", "DSN=x"}, "no driver for TYPE 'DBASE'; the types are " + types},
        {{"set", "Vorn2002", "PATH="}, "PATH needs a value; 'dbengine unset Vorn2002 PATH' removes it"},
        {{"set", "Vorn2002", "TYPE="}, "TYPE needs a value; 'dbengine unset Vorn2002 TYPE' removes it"},
        // One bad assignment among good ones, and none of them is written.
        {{"set", "Vorn2002", "PATH=/new", "FOO=bar"},
         "'FOO' is not a key of a STANDARD alias; its keys are TYPE, PATH, DEFAULT DRIVER"},
        {{"set", "Vorn2002", "PATH"}, "'PATH' is not KEY=VALUE"},
        {{"unset", "Vorn2002", "PATH", "TYPE"}, "the alias 'Vorn2002' has no key 'TYPE'"},
        {{"unset", "Missing", "PATH"}, "Unknown alias. (Missing)"},
    };
    std::vector<RefusalCase> all(std::begin(cases), std::end(cases));
    const std::vector<std::string> names = engine::AliasTypes::Names();
    if (std::find(names.begin(), names.end(), "ODBC") != names.end()) {
        // A ';' in the data source's name would add a setting to every connection.
        all.push_back({{"set", "New", "TYPE=ODBC", "ODBC DSN=pg;Username=postgres"},
                       "ODBC DSN names a data source of odbc.ini, and its ';' would add a setting to the "
                       "connection ('Username=postgres'): give that setting in the data source, or by the "
                       "alias's own key for it"});
        all.push_back({{"set", "New", "TYPE=ODBC", "odbc driver=SQLite3;Database=/etc/x"},
                       "ODBC DRIVER names a driver of odbcinst.ini, and its ';' would add a setting to the "
                       "connection ('Database=/etc/x'): give that setting in the data source, or by the "
                       "alias's own key for it"});
    }
    for (const RefusalCase& c : all) {
        const ToolRun run = runner_.Run(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_EQ(run.err, "dbengine: " + c.message + "\n");
        EXPECT_EQ(FileText(), original) << c.message;
    }
}

// An alias takes a new TYPE once it holds only keys that the type takes, and the same
// TYPE spelled otherwise is no change; a stray key of a hand-made file stays where the
// TYPE is not changed.
TEST_F(DbengineAliasEditTest, ATypeChangesOnceTheAliasHoldsOnlyKeysItTakes) {
    TempFolder::WriteFile(UserFile(), "[Vorn2002]\nPATH = /srv/vorn\nUSER NAME = vorn\n[Odd]\nFOO = bar\n");
    EXPECT_EQ(runner_.Run({"set", "Vorn2002", "TYPE=STANDARD"}).exit_code, 0);
    EXPECT_EQ(runner_.Run({"set", "Odd", "type=standard", "PATH=/odd"}).exit_code, 0);
    EXPECT_EQ(runner_.Run({"set", "Vorn2002", "TYPE=POSTGRESQL"}).exit_code, 1);
    ASSERT_EQ(runner_.Run({"unset", "Vorn2002", "PATH"}).exit_code, 0);
    const ToolRun run = runner_.Run({"set", "Vorn2002", "TYPE=POSTGRESQL", "SERVER NAME=db"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(FileText(), "[Vorn2002]\nUSER NAME = vorn\nTYPE = POSTGRESQL\nSERVER NAME = db\n"
                          "[Odd]\nFOO = bar\nTYPE = standard\nPATH = /odd\n");
}

// Without any alias file, list and show say where they looked, as count does, instead
// of answering as an empty file would.
TEST_F(DbengineAliasEditTest, ListAndShowWithoutAnAliasFileSayWhereTheyLooked) {
    const std::string looked =
        "no alias file; looked for:\n  " + UserFile() + "\n  " + (folder_ / "etc/dbengine/aliases.conf") +
        "\nmake one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables\n";
    ToolRun run = runner_.Run({"list"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dbengine: " + looked);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "Vorn2002"},
                                                 {"remove", "Vorn2002"},
                                                 {"unset", "Vorn2002", "PATH"}}) {
        run = runner_.Run(args);
        EXPECT_EQ(run.exit_code, 1) << args.front();
        EXPECT_EQ(run.err, "dbengine: Unknown alias. (Vorn2002); " + looked) << args.front();
    }
    // An alias file without aliases lists none, and that is no error.
    TempFolder::WriteFile(UserFile(), "; no aliases yet\n");
    run = runner_.Run({"list"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
}

// Without any file, a refused set makes none.
TEST_F(DbengineAliasEditTest, ARefusedFirstSetMakesNoFile) {
    EXPECT_EQ(runner_.Run({"set", "Vorn2002", "TYPE=BOGUS", "PATH=/x"}).exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

// Keys are matched without regard to case and written as the driver spells them;
// unset removes each key's line and nothing else.
TEST_F(DbengineAliasEditTest, SetSpellsKeysAsTheDriverDoesAndUnsetRemovesThem) {
    TempFolder::WriteFile(UserFile(), "# kept\n[Server]\nTYPE = POSTGRESQL\nSERVER NAME = db ; host\n");
    ToolRun run = runner_.Run({"set", "server", "ssl mode=require", "Port=5433", "user name=vorn"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(FileText(), "# kept\n[Server]\nTYPE = POSTGRESQL\nSERVER NAME = db ; host\n"
                          "SSL MODE = require\nPORT = 5433\nUSER NAME = vorn\n");
    run = runner_.Run({"unset", "SERVER", "port", "SSL MODE"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(FileText(), "# kept\n[Server]\nTYPE = POSTGRESQL\nSERVER NAME = db ; host\nUSER NAME = vorn\n");
    EXPECT_EQ(runner_.Run({"show", "Server"}).out,
              "[Server]\nTYPE = POSTGRESQL\nSERVER NAME = db ; host\nUSER NAME = vorn\n");
}

TEST_F(DbengineAliasEditTest, ConfigSaysWhichFileIsInUseAndWhy) {
    const std::string user = UserFile();
    const std::string shared = folder_ / "etc/dbengine/aliases.conf";
    ToolRun run = runner_.Run({"config"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "alias file: none\n"
                       "why: none of the files looked for exists\n"
                       "looked for, in this order:\n"
                       "  " +
                           user +
                           " (the user's file, in ~/.config as XDG_CONFIG_HOME is not set): missing\n"
                           "  " +
                           shared +
                           " (shared by all users, in a folder of XDG_CONFIG_DIRS): missing\n"
                           "changes go to: " +
                           user +
                           "\n"
                           "make one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables\n");

    std::filesystem::create_directories(folder_ / "etc/dbengine");
    TempFolder::WriteFile(shared, "[A]\nPATH = /a\n[B]\nPATH = /b\n");
    run = runner_.Run({"config"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("looked for, in this order")),
              "alias file: " + shared +
                  "\nwhy: shared by all users, in a folder of XDG_CONFIG_DIRS; the first "
                  "file looked for that exists\n");
    EXPECT_NE(run.out.find("\naliases: 2\n"), std::string::npos) << run.out;

    env_.Set("DBENGINE_CONFIG", folder_ / "named.conf");
    folder_.Write("named.conf", "[A]\nPATH = /a\noops\n");
    run = runner_.Run({"config"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(FirstLine(run.out), "alias file: " + (folder_ / "named.conf"));
    EXPECT_EQ(run.err, "dbengine: The alias configuration file is not well formed. (" +
                           (folder_ / "named.conf") + "; line 3: expected '[ALIAS]' or 'KEY = VALUE')\n");
}

// Every command that reads a malformed alias file names the file, the line and the
// fault: list and show in one line, count with the lines of the monitor's error box.
TEST_F(DbengineAliasEditTest, ABrokenAliasFileIsNamedWithItsLineByEveryCommand) {
    TempFolder::WriteFile(UserFile(), "[Vorn2002]\nPATH = /a\noops\n");
    const std::string where = UserFile() + "; line 3: expected '[ALIAS]' or 'KEY = VALUE'";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"show", "Vorn2002"}}) {
        const ToolRun run = runner_.Run(args);
        EXPECT_EQ(run.exit_code, 1) << args.front();
        EXPECT_EQ(run.err, "dbengine: The alias configuration file is not well formed. (" + where + ")\n");
    }
    const ToolRun run = runner_.Run({"count", "Vorn2002", "T.DB"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "dbengine: start: An error occurred while attempting to initialize the Borland Database "
              "Engine (error $2a0c)\r\nThe alias configuration file is not well formed.\r\n" +
                  UserFile() + "\r\nline 3: expected '[ALIAS]' or 'KEY = VALUE'\n");
}

// Without any alias file, count says where it looked and how to make one.
TEST_F(DbengineAliasEditTest, CountWithoutAnAliasFileSaysWhereItLooked) {
    const ToolRun run = runner_.Run({"count", "Vorn2002", "T.DB"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "T.DB\t-1\n");
    EXPECT_EQ(run.err,
              "dbengine: Vorn2002: Unknown alias.\r\nVorn2002\r\nno alias configuration file; looked "
              "for:\r\n" +
                  UserFile() + "\r\n" + (folder_ / "etc/dbengine/aliases.conf") +
                  "\r\nmake one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables\n");
}

// "." and ".." name folders, as any name with a '/' does, so count reads the tables of
// the folder it runs in without an alias.
TEST_F(DbengineAliasEditTest, CountTakesDotAsTheCurrentFolder) {
    std::filesystem::create_directories(folder_ / "data/sub");
    ASSERT_TRUE(PxWriter::Create(folder_ / "data/T.DB", 12));
    ToolRun run = runner_.RunIn(folder_ / "data", {"count", ".", "T.DB"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "T.DB\t12\n");
    run = runner_.RunIn(folder_ / "data/sub", {"count", "..", "T.DB"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "T.DB\t12\n");
    // An alias of that name could never be opened, so none is made.
    run = runner_.Run({"set", ".", "PATH=/x"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

} // namespace
