#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct ProbeRun {
    std::string output;
    int exit_code = -1;
};

ProbeRun RunProbe(const std::string& argument) {
    ProbeRun run;
    FILE* pipe = popen((std::string(APP_PROBE) + " " + argument).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Startup, RunsUntilTheWindowClosesThenTearsDownLastCreatedFirst) {
    const ProbeRun run = RunProbe("run");
    EXPECT_EQ(run.output, "application Vorn2002 desktop Vorn2002\n"
                          "shown Vorn2002 [DataBase Grafiği]\n"
                          "running visible\n"
                          "destroy Table3 TakipData4.DB timer alive labels gone\n"
                          "destroy Table2 TakipData2.DB timer alive labels gone\n"
                          "destroy Table1 TakipData.DB timer alive labels gone\n"
                          "exit proc\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Startup, AWindowWithoutItsTimerEndsStartUpAfterOneBox) {
    const ProbeRun run = RunProbe("no-timer");
    // The timer comes before the tables in the design, so no table was made.
    EXPECT_EQ(run.output, "box Vorn2002: Error reading Timer1.OnTimer: Not enough timers available.\n");
    EXPECT_EQ(run.exit_code, 0);
}

} // namespace
