#include "DisplayCheck.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace app {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A name from the environment as it may stand in a line on a terminal: printable ASCII
// only, and short enough to read.
std::string Shown(std::string_view text) {
    constexpr std::size_t Longest = 64;
    std::string shown;
    for (const char c : text.substr(0, Longest))
        shown += c >= ' ' && c <= '~' ? c : '?';
    if (text.size() > Longest)
        shown += "...";
    return shown;
}

// The platforms Qt tries, in its order: those QT_QPA_PLATFORM lists (each may carry
// ":arguments"), else wayland in a wayland session with X11 after it, else X11.
std::vector<std::string> PlatformCandidates() {
    std::vector<std::string> names;
    const std::string chosen = Environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        std::string_view rest = chosen;
        while (!rest.empty()) {
            const std::string_view entry = rest.substr(0, rest.find(';'));
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
            if (!entry.empty())
                names.emplace_back(entry.substr(0, entry.find(':')));
        }
    } else if (Environment("XDG_SESSION_TYPE") == "wayland") {
        names = {"wayland", "xcb"};
    }
    if (names.empty())
        names.emplace_back("xcb");
    return names;
}

} // namespace

std::string DisplayProblem() {
    const std::vector<std::string> platforms = PlatformCandidates();
    const std::string display = Environment("DISPLAY");
    const std::string x11 = display.empty() ? "DISPLAY is not set" : "cannot open " + Shown(display);
    if (std::all_of(platforms.begin(), platforms.end(),
                    [](const std::string& name) { return name == "xcb"; }))
        return display.empty() ? "VornChart: cannot open the display: " + x11
                               : "VornChart: cannot open the display " + Shown(display);
    // Qt names no reason for a plugin it lacks or that failed; X11's is the display.
    std::string tried;
    for (const std::string& platform : platforms) {
        tried += tried.empty() ? "" : "; ";
        tried += platform == "xcb" ? "xcb: " + x11 : Shown(platform);
    }
    return "VornChart: cannot open the display: no Qt platform plugin could start (" + tried + ")";
}

} // namespace app
