// Reads the Wayland compositor's globals as the program does before its first window, once
// for each line on standard input, and says what it found and how long it took, as
//   look complete|incomplete <milliseconds> xdg_wm_base=<0|1>
//        zxdg_decoration_manager_v1=<0|1> qt_frames=<0|1>
// on one line.
// It says "connected" once Qt is on the compositor, so that a test can stop the compositor
// before a look. Runs on whatever Wayland display the environment names.
//   vorn-wayland-globals-probe BOUND_MS
#include "platform/WaylandGlobals.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::chrono::milliseconds bound(argc > 1 ? std::atoi(argv[1]) : 500);
    qputenv("QT_QPA_PLATFORM", "wayland");
    int qt_argc = 1;
    QGuiApplication application(qt_argc, argv);
    std::printf("connected\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const auto start = std::chrono::steady_clock::now();
        const forms::WaylandGlobals globals = forms::WaylandGlobals::Read(bound);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        const bool qt_frames = globals.Complete() && forms::WaylandGlobals::QtDrawsFrames(bound);
        std::printf("look %s %lld xdg_wm_base=%d zxdg_decoration_manager_v1=%d qt_frames=%d\n",
                    globals.Complete() ? "complete" : "incomplete", static_cast<long long>(took),
                    globals.Offers("xdg_wm_base") ? 1 : 0,
                    globals.Offers("zxdg_decoration_manager_v1") ? 1 : 0, qt_frames ? 1 : 0);
        std::fflush(stdout);
    }
    return 0;
}
