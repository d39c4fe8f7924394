#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Which platform plugins the program finds: only X11's, or X11's and Wayland's. Each is a
// folder with the program in it (a hard link, or a copy) and a qt.conf that points Qt at
// a plugin folder of the test's own, so that the cases hold whether or not Qt's Wayland
// plugin is installed on the machine.
enum class Plugins { X11, X11AndWayland };

struct NoDisplayCase {
    const char* name;
    Plugins plugins;
    const char* environment; // for env(1), after everything display-related is unset
    const char* line;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {
protected:
    static void SetUpTestSuite() {
        root_ =
            std::filesystem::path(VORNCHART).parent_path() / ("platform-check-" + std::to_string(getpid()));
        for (const Plugins plugins : {Plugins::X11, Plugins::X11AndWayland}) {
            const std::filesystem::path folder = Folder(plugins);
            std::filesystem::create_directories(folder / "plugins/platforms");
            std::error_code linked;
            std::filesystem::create_hard_link(VORNCHART, folder / "VornChart", linked);
            if (linked)
                std::filesystem::copy_file(VORNCHART, folder / "VornChart");
            std::ofstream(folder / "qt.conf") << "[Paths]\nPlugins=" << (folder / "plugins").string() << "\n";
            const std::filesystem::path installed = QT_PLATFORM_PLUGINS;
            std::filesystem::create_symlink(installed / "libqxcb.so",
                                            folder / "plugins/platforms/libqxcb.so");
            if (plugins == Plugins::X11AndWayland && std::filesystem::exists(installed / WaylandPlugin))
                std::filesystem::create_symlink(installed / WaylandPlugin,
                                                folder / "plugins/platforms" / WaylandPlugin);
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

    static std::filesystem::path Folder(Plugins plugins) {
        return root_ / (plugins == Plugins::X11 ? "x11" : "x11-and-wayland");
    }

    static constexpr const char* WaylandPlugin = "libqwayland-generic.so";
    static inline std::filesystem::path root_;
};

// Qt would abort with a core dump, after notes of its own and of the libraries it loads;
// the program itself says in one line, and only that line, why it cannot start, naming
// for each platform Qt tried what is missing, and exits with 1.
TEST_P(NoDisplay, TheProgramNamesTheCauseAndFails) {
    const std::filesystem::path folder = Folder(GetParam().plugins);
    if (GetParam().plugins == Plugins::X11AndWayland &&
        !std::filesystem::exists(folder / "plugins/platforms" / WaylandPlugin))
        GTEST_SKIP() << "Qt's Wayland plugin is not installed (scripts/bootstrap.sh installs qt6-wayland)";
    const std::string runtime = (root_ / "runtime").string();
    std::filesystem::create_directories(runtime);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM "
                                "-u QT_QPA_PLATFORM_PLUGIN_PATH -u QT_PLUGIN_PATH XDG_RUNTIME_DIR=" +
                                runtime + " " + GetParam().environment + " " +
                                (folder / "VornChart").string() + " 2>&1";
    const ProbeRun run = RunCommand(command);
    EXPECT_EQ(run.output, std::string(GetParam().line) + "\n");
    EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(
        NoDisplayCase{"Unset", Plugins::X11AndWayland, "",
                      "VornChart: cannot open the display: DISPLAY is not set"},
        NoDisplayCase{"UnsetWithX11Chosen", Plugins::X11AndWayland, "QT_QPA_PLATFORM=xcb",
                      "VornChart: cannot open the display: DISPLAY is not set"},
        NoDisplayCase{"X11PointingNowhere", Plugins::X11AndWayland, "DISPLAY=:9999",
                      "VornChart: cannot open the display :9999"},
        NoDisplayCase{"PointingNowhereWithArguments", Plugins::X11AndWayland,
                      "DISPLAY=:9999 QT_QPA_PLATFORM=xcb:nograb", "VornChart: cannot open the display :9999"},
        // A Wayland display named is tried first, whatever the session says it is.
        NoDisplayCase{
            "WaylandPointingNowhere", Plugins::X11AndWayland, "WAYLAND_DISPLAY=nowhere",
            "VornChart: cannot open the display: no Qt platform plugin could start "
            "(wayland: cannot connect to nowhere (No such file or directory); xcb: DISPLAY is not set)"},
        NoDisplayCase{
            "BothPointingNowhere", Plugins::X11AndWayland, "WAYLAND_DISPLAY=nowhere DISPLAY=:9999",
            "VornChart: cannot open the display: no Qt platform plugin could start "
            "(wayland: cannot connect to nowhere (No such file or directory); xcb: cannot open :9999)"},
        NoDisplayCase{
            "ASessionThatSaysX11", Plugins::X11AndWayland, "XDG_SESSION_TYPE=x11 WAYLAND_DISPLAY=nowhere",
            "VornChart: cannot open the display: no Qt platform plugin could start "
            "(wayland: cannot connect to nowhere (No such file or directory); xcb: DISPLAY is not set)"},
        // Qt tries wayland first in a wayland session, then X11.
        NoDisplayCase{"WaylandSessionWithoutADisplay", Plugins::X11AndWayland, "XDG_SESSION_TYPE=wayland",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(wayland: WAYLAND_DISPLAY is not set; xcb: DISPLAY is not set)"},
        // libwayland's own complaint about the runtime folder is taken, not printed before.
        NoDisplayCase{"WaylandWithoutARuntimeFolder", Plugins::X11AndWayland,
                      "XDG_RUNTIME_DIR= XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(wayland: XDG_RUNTIME_DIR is not set; xcb: DISPLAY is not set)"},
        NoDisplayCase{"WaylandWithoutItsPlugin", Plugins::X11, "WAYLAND_DISPLAY=wayland-0 DISPLAY=:9999",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(wayland: Qt's Wayland plugin is not installed (Debian's qt6-wayland has it); "
                      "xcb: cannot open :9999)"},
        NoDisplayCase{"UnknownPlatform", Plugins::X11, "QT_QPA_PLATFORM=bogus",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(bogus: no such Qt platform plugin)"},
        NoDisplayCase{"PlatformListNoneStarts", Plugins::X11, "DISPLAY=:9999 'QT_QPA_PLATFORM=bogus;xcb'",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(bogus: no such Qt platform plugin; xcb: cannot open :9999)"},
        // A name from the environment reaches the terminal as printable text only.
        NoDisplayCase{"UnprintablePlatformName", Plugins::X11,
                      "QT_QPA_PLATFORM=\"$(printf 'bo\\033[2J\\007gus')\"",
                      "VornChart: cannot open the display: no Qt platform plugin could start "
                      "(bo?[2J?gus: no such Qt platform plugin)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another platform is Qt's to judge: the offscreen one needs no display at all.
TEST(Startup, TheOffscreenPlatformStartsWithoutADisplay) {
    const ProbeRun run =
        RunCommand("env -u DISPLAY QT_QPA_PLATFORM=offscreen " + std::string(APP_PROBE) + " run");
    EXPECT_NE(run.output.find("running visible\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.exit_code, 0);
}

} // namespace
