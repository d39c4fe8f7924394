#include "DisplayCheck.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace app {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platforms Qt tries, in its order: those QT_QPA_PLATFORM lists (each may carry
// ":arguments"), else X11 when DISPLAY is set, wayland when the session is one, and
// X11 as the default when neither is.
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
        return names;
    }
    if (!Environment("DISPLAY").empty())
        names.emplace_back("xcb");
    if (!Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland")
        names.emplace_back("wayland");
    if (names.empty())
        names.emplace_back("xcb");
    return names;
}

bool XDisplayOpens() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

} // namespace

std::optional<std::string> DisplayProblem() {
    for (const std::string& platform : PlatformCandidates()) {
        if (platform != "xcb")
            return std::nullopt;
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty())
        return "VornChart: cannot open the display: DISPLAY is not set";
    if (!XDisplayOpens())
        return "VornChart: cannot open the display " + display;
    return std::nullopt;
}

} // namespace app
