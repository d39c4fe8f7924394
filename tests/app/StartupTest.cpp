#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct ProbeRun {
    std::string output;
    int exit_code = -1;
};

// Runs a shell command line and collects what it writes on standard output.
ProbeRun RunCommand(const std::string& command) {
    ProbeRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The lines of `output` but those Qt itself may write on standard error.
std::string WithoutQtNotes(const std::string& output) {
    std::string kept;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size() - 1) + 1;
        const std::string line = output.substr(start, end - start);
        if (line.rfind("QStandardPaths:", 0) != 0)
            kept += line;
        start = end;
    }
    return kept;
}

ProbeRun RunProbe(const std::string& argument) {
    return RunCommand(std::string(APP_PROBE) + " " + argument);
}

// The window shown, then the teardown, last created first.
const char* const WholeRun = "application Vorn2002 desktop Vorn2002\n"
                             "shown Vorn2002 [DataBase Grafiği]\n"
                             "running visible\n"
                             "close TakipData4.DB timer alive labels gone\n"
                             "close TakipData2.DB timer alive labels gone\n"
                             "close TakipData.DB timer alive labels gone\n"
                             "close database\n"
                             "exit engine\n"
                             "exit proc\n";

TEST(Startup, RunsUntilTheWindowClosesThenTearsDownLastCreatedFirst) {
    const ProbeRun run = RunProbe("run");
    EXPECT_EQ(run.output, WholeRun);
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Startup, AFailedOpenIsReportedBeforeTheWindowShowsAndTheRestGoesOn) {
    const ProbeRun run = RunProbe("no-table2");
    EXPECT_EQ(run.output, "application Vorn2002 desktop Vorn2002\n"
                          "box Vorn2002: Table does not exist.\n"
                          "shown Vorn2002 [DataBase Grafiği]\n"
                          "running visible\n"
                          "close TakipData.DB timer alive labels gone\n"
                          "close database\n"
                          "exit engine\n"
                          "exit proc\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Startup, AWindowWithoutItsTimerEndsStartUpAfterOneBox) {
    const ProbeRun run = RunProbe("no-timer");
    // The timer comes before the tables in the design, so no table was made.
    EXPECT_EQ(run.output, "box Vorn2002: Error reading Timer1.OnTimer: Not enough timers available.\n");
    EXPECT_EQ(run.exit_code, 0);
}

class EndedBySignal : public testing::TestWithParam<const char*> {};

// A signal ends the run as closing the window does: the same teardown, exit code 0.
TEST_P(EndedBySignal, TearsDownAsClosingTheWindowDoes) {
    const ProbeRun run = RunProbe(GetParam());
    EXPECT_EQ(run.output, WholeRun);
    EXPECT_EQ(run.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, testing::Values("TERM", "INT", "HUP"));

// The prompt does not wait for its answer: it ends as Cancel would, the failed open
// is written to standard error rather than shown in a box nobody could answer, and
// the window is never shown.
TEST(Startup, ASignalDuringThePromptEndsItAndTheRun) {
    const ProbeRun run = RunProbe("prompt-TERM 2>&1");
    EXPECT_EQ(WithoutQtNotes(run.output), "application Vorn2002 desktop Vorn2002\n"
                                          "shown Enter password\n"
                                          "Vorn2002: Invalid password.\n"
                                          "close database\n"
                                          "exit engine\n"
                                          "exit proc\n");
    EXPECT_EQ(run.exit_code, 0);
}

struct NoDisplayCase {
    const char* name;
    const char* environment; // for env(1), after everything display-related is unset
    const char* line;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

// Qt would abort with a core dump, after notes of its own; the program itself says in
// one line why it cannot start, and exits with 1.
TEST_P(NoDisplay, TheProgramNamesTheCauseAndFails) {
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE") +
                                " -u QT_QPA_PLATFORM " + GetParam().environment + " " + VORNCHART + " 2>&1";
    const ProbeRun run = RunCommand(command);
    EXPECT_EQ(run.output, std::string(GetParam().line) + "\n");
    EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(
        NoDisplayCase{"Unset", "", "VornChart: cannot open the display: DISPLAY is not set"},
        NoDisplayCase{"UnsetWithX11Chosen", "QT_QPA_PLATFORM=xcb",
                      "VornChart: cannot open the display: DISPLAY is not set"},
        NoDisplayCase{"PointingNowhere", "DISPLAY=:9999", "VornChart: cannot open the display :9999"},
        NoDisplayCase{"PointingNowhereWithArguments", "DISPLAY=:9999 QT_QPA_PLATFORM=xcb:nograb",
                      "VornChart: cannot open the display :9999"},
        NoDisplayCase{"UnknownPlatform", "QT_QPA_PLATFORM=bogus",
                      "VornChart: cannot open the display: no Qt platform plugin could start (bogus)"},
        NoDisplayCase{"PlatformListNoneStarts", "DISPLAY=:9999 'QT_QPA_PLATFORM=bogus;xcb'",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(bogus; xcb: cannot open :9999)"},
        // Qt tries wayland first in a wayland session, then X11.
        NoDisplayCase{"WaylandSessionWithoutX11", "XDG_SESSION_TYPE=wayland",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(wayland; xcb: DISPLAY is not set)"},
        // A name from the environment reaches the terminal as printable text only.
        NoDisplayCase{"UnprintablePlatformName", "QT_QPA_PLATFORM=\"$(printf 'bo\\033[2J\\007gus')\"",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(bo?[2J?gus)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another platform is Qt's to judge: the offscreen one needs no display at all.
TEST(Startup, TheOffscreenPlatformStartsWithoutADisplay) {
    const ProbeRun run =
        RunCommand("env -u DISPLAY QT_QPA_PLATFORM=offscreen " + std::string(APP_PROBE) + " run");
    EXPECT_NE(run.output.find("running visible\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.exit_code, 0);
}

} // namespace
