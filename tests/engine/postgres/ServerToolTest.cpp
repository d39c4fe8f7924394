/*
 * Runs the dbengine tool as a separate process against the server alias and checks its exit code,
 * its output and that the password stays out of both streams. Count feeds the login from a file
 * through the shell, while CountOnTerminal gives the tool a pseudo-terminal and answers its
 * prompt. Both rely on the child inheriting the environment the fixture prepared, which leads it
 * to the alias file.
 */
#include "ServerFixture.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pgtest {
namespace {

// The exit code stays -1 when the process did not end by itself, for instance when a signal killed
// it.
struct ToolRun {
    int exit_code = -1;
    std::string out; // standard output and error together
};

// Reads what the child writes to the terminal until it ends or `wanted` shows up.
std::string ReadUntil(int terminal, const std::string& wanted, std::string* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::array<char, 512> chunk{};
    // An empty `wanted` never stops the loop by a match, so reading then goes on until the child
    // ends or the deadline passes.
    while (wanted.empty() || seen->find(wanted) == std::string::npos) {
        pollfd ready{terminal, POLLIN, 0};
        // The wait is cut into 100 ms pieces so that the deadline is checked even while the child
        // is silent.
        if (std::chrono::steady_clock::now() > deadline || ::poll(&ready, 1, 100) < 0) {
            break;
        }
        if ((ready.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t got = ::read(terminal, chunk.data(), chunk.size());
        // On Linux, reading a terminal whose other side has been closed gives an error and not 0,
        // so both count as the end.
        if (got <= 0) {
            break;
        }
        seen->append(chunk.data(), static_cast<std::size_t>(got));
    }
    return *seen;
}

// dbengine count on the server alias: its login from standard input or from the terminal.
class ServerToolTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Admin().Exec(
            "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3)");
    }

    // The output goes to the file first and standard error follows it there, so one search covers
    // both.
    ToolRun Count(const std::string& input, bool password_stdin) {
        folder_.Write("stdin", input);
        std::string command = std::string(DBENGINE_TOOL) + " count " +
                              (password_stdin ? "--password-stdin " : "") + "Vorn2002 TakipData.DB <" +
                              (folder_ / "stdin") + " >" + (folder_ / "out") + " 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder_.Read("out")};
    }

    // Runs the count on a terminal of its own and types `typed` at its prompt.
    ToolRun CountOnTerminal(const std::string& typed) {
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            ::execl(DBENGINE_TOOL, DBENGINE_TOOL, "count", "Vorn2002", "TakipData.DB", nullptr);
            ::_exit(127);
        }
        std::string seen;
        // Waits for the prompt before typing, since input sent earlier could be echoed before the
        // tool turns echo off.
        ReadUntil(terminal, "Password for " + Role() + ": ", &seen);
        const std::string line = typed + "\n";
        EXPECT_EQ(::write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        // Draining the output also keeps the child from blocking on a full terminal buffer before
        // it can exit.
        ReadUntil(terminal, {}, &seen);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // WNOHANG keeps a child that hangs from hanging the test too; it is asked again every 20
        // ms for up to ten seconds.
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 20);
        }
        if (::kill(child, 0) == 0) {
            ADD_FAILURE() << "dbengine did not end";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ::close(terminal);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seen};
    }
};

TEST_F(ServerToolTest, CountsWithTheLoginPasswordFromStandardInput) {
    struct Case {
        const char* what;
        std::string input;
        int exit_code;
        const char* output;
    };
    // The CR LF row shows that both characters are cut from the line; a CR left on the password
    // would fail the login.
    const Case cases[] = {
        {"right password", Password() + "\n", 0, "TakipData.DB\t3\n"},
        {"right password, CR LF", Password() + "\r\n", 0, "TakipData.DB\t3\n"},
        {"wrong password", "Wrong-Basalt-9931\n", 1, "password authentication failed"},
        {"nothing given", "", 1, "no password supplied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = Count(c.input, true);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
        EXPECT_NE(run.out.find(c.output), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Wrong-Basalt"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(Password()), std::string::npos) << run.out;
    }
}

TEST_F(ServerToolTest, WithoutTheOptionAsksOnTheTerminalWithoutEcho) {
    const ToolRun run = CountOnTerminal(Password());
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // No newline in the search, because a terminal by default turns it into CR LF on output.
    EXPECT_NE(run.out.find("TakipData.DB\t3"), std::string::npos) << run.out;
    // The terminal would echo the typed line into this same output, so finding the password here
    // would mean that echo was on.
    EXPECT_EQ(run.out.find(Password()), std::string::npos) << run.out;
}

TEST_F(ServerToolTest, WithoutATerminalNoPasswordIsAskedFor) {
    const ToolRun run = Count("", false);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out.find("Password for"), std::string::npos) << run.out;
    // Standard input is an empty file here, so the run must end with a failed count of -1 and not
    // wait for an answer.
    EXPECT_NE(run.out.find("TakipData.DB\t-1"), std::string::npos) << run.out;
}

} // namespace
} // namespace pgtest
