#include "ScopedEnv.h"
#include "TempFolder.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

// The conventions of dbengine's command line: help, version, usage errors and exit codes.
namespace {

constexpr const char* TryHelp = "Try 'dbengine --help' for more information.\n";

struct LineCase {
    std::vector<std::string> args;
    int exit_code;
    // The first line of standard output for a line that runs, else the one line that
    // says what is wrong.
    std::string first_line;
};

class DbengineCommandLineTest : public testing::Test {
protected:
    void SetUp() override { env_.IsolateConfiguration(folder_ / "home", folder_ / "etc"); }

    TempFolder folder_;
    ScopedEnv env_;
    ToolRunner runner_{folder_};
};

TEST_F(DbengineCommandLineTest, EachLineGivesItsExitCodeAndFirstLine) {
    const std::string all_usage = "usage: dbengine list";
    const std::string count_usage =
        "usage: dbengine count [--password-stdin] [--watch SECONDS] ALIAS|FOLDER TABLE...";
    const LineCase cases[] = {
        {{"--help"}, 0, all_usage},
        {{"-h"}, 0, all_usage},
        {{"help"}, 0, all_usage},
        {{"help", "--help"}, 0, all_usage},
        {{"--help", "count"}, 0, count_usage},
        {{"help", "count"}, 0, count_usage},
        {{"count", "--help"}, 0, count_usage},
        {{"count", "-h", "too", "many", "words"}, 0, count_usage},
        {{"set", "--help"}, 0, "usage: dbengine set ALIAS KEY=VALUE..."},
        {{"--version"}, 0, std::string("dbengine (VornChart) ") + VORN_VERSION},
        {{"config"}, 0, "alias file: none"},
        {{}, 2, "dbengine: no command given"},
        {{"frobnicate"}, 2, "dbengine: unknown command 'frobnicate'"},
        {{"serve", "--help"},
         0,
         "usage: dbengine serve [--listen HOST:PORT] [--interval SECONDS] [--password-file FILE] "
         "[--web.config.file FILE] [ALIAS:TABLE[,TABLE...]]..."},
        // An unknown command is an error whatever follows it, a request for help too.
        {{"frobnicate", "--help"}, 2, "dbengine: unknown command 'frobnicate'"},
        {{"frobnicate", "--version"}, 2, "dbengine: unknown command 'frobnicate'"},
        {{"help", "frobnicate"}, 2, "dbengine: unknown command 'frobnicate'"},
        {{"help", "list", "show"}, 2, "dbengine: help takes at most one command"},
        {{"--version", "list"}, 2, "dbengine: --version takes no arguments"},
        {{"--frob"}, 2, "dbengine: unknown option '--frob'"},
        {{"--watch", "5", "count"}, 2, "dbengine: --watch belongs after the command count"},
        {{"list", "--password-stdin"}, 2, "dbengine: --password-stdin belongs to count, not list"},
        {{"count", "--frob", "A", "T"}, 2, "dbengine: unknown option '--frob' for count"},
        {{"count", "--password-stdin=yes", "A", "T"}, 2, "dbengine: --password-stdin takes no value"},
        {{"show"}, 2, "dbengine: wrong number of arguments for show; usage: dbengine show ALIAS"},
        {{"list", "extra"}, 2, "dbengine: wrong number of arguments for list; usage: dbengine list"},
        {{"unset", "A"},
         2,
         "dbengine: wrong number of arguments for unset; usage: dbengine unset ALIAS KEY..."},
        {{"count", "A"},
         2,
         "dbengine: wrong number of arguments for count; usage: dbengine count [--password-stdin] "
         "[--watch SECONDS] ALIAS|FOLDER TABLE..."},
    };
    for (const LineCase& c : cases) {
        const std::string line = c.args.empty() ? std::string("(none)") : c.args.front();
        const ToolRun run = runner_.Run(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << line << ": " << run.err;
        if (c.exit_code == 2) {
            // One line of what is wrong and the pointer to the help, nothing else.
            EXPECT_EQ(run.err, c.first_line + "\n" + TryHelp) << line;
            EXPECT_EQ(run.out, "") << line;
        } else {
            EXPECT_EQ(FirstLine(run.out), c.first_line) << line;
            EXPECT_EQ(run.err, "") << line;
        }
    }
}

// "--" ends the options, so that an operand may begin with a dash.
TEST_F(DbengineCommandLineTest, ADoubleDashEndsTheOptions) {
    const ToolRun run = runner_.Run({"show", "--", "-odd"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(FirstLine(run.err), "dbengine: Unknown alias. (-odd); no alias file; looked for:");
}

// The whole usage names every command, and each command's help its own options.
TEST_F(DbengineCommandLineTest, TheHelpNamesEveryCommand) {
    const std::string usage = runner_.Run({"--help"}).out;
    for (const char* command : {"list", "show", "set", "unset", "remove", "config", "count"}) {
        EXPECT_NE(usage.find(std::string(" dbengine ") + command), std::string::npos) << command;
        EXPECT_NE(usage.find(std::string("\n") + command + ": "), std::string::npos) << command;
    }
    EXPECT_NE(usage.find("  --watch SECONDS\n"), std::string::npos) << usage;
}

} // namespace
