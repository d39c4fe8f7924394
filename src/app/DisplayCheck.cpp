#include "DisplayCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdlib>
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
// ":arguments"), else Wayland first wherever a Wayland display is named or the session
// says it is one, with X11 after it, else X11.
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
    } else if (!Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland") {
        names = {"wayland", "xcb"};
    }
    if (names.empty())
        names.emplace_back("xcb");
    return names;
}

struct KnownPlugin {
    const char* platform;
    const char* file;
    const char* what;
    const char* package;
};

// The platform plugins whose file and Debian package are known.
constexpr std::array<KnownPlugin, 3> KnownPlugins{{
    {"xcb", "libqxcb.so", "Qt's X11 plugin", "libqt6gui6"},
    {"wayland", "libqwayland-generic.so", "Qt's Wayland plugin", "qt6-wayland"},
    {"wayland-egl", "libqwayland-egl.so", "Qt's Wayland plugin", "qt6-wayland"},
}};

const KnownPlugin* Known(const std::string& platform) {
    const auto found = std::find_if(KnownPlugins.begin(), KnownPlugins.end(),
                                    [&](const KnownPlugin& plugin) { return platform == plugin.platform; });
    return found == KnownPlugins.end() ? nullptr : &*found;
}

// Whether a plugin file for `platform` lies in one of the folders Qt looks in.
bool PluginInstalled(const std::string& platform) {
    const KnownPlugin* known = Known(platform);
    const QString file =
        known ? QString::fromLatin1(known->file) : "libq" + QString::fromStdString(platform) + ".so";
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    if (const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !chosen.isEmpty())
        folders << chosen;
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        folders << path + "/platforms";
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return QFileInfo::exists(folder + '/' + file); });
}

// What Qt or libwayland said of the Wayland display it could not reach, if anything.
std::string WaylandReason(std::string_view qt_said) {
    constexpr std::string_view Failed = "Failed to create wl_display (";
    const std::size_t at = qt_said.find(Failed);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = qt_said.substr(at + Failed.size());
    const std::size_t end = rest.find(')');
    return end == std::string_view::npos ? std::string() : Shown(rest.substr(0, end));
}

std::string X11Missing() {
    const std::string display = Environment("DISPLAY");
    return display.empty() ? "DISPLAY is not set" : "cannot open " + Shown(display);
}

std::string WaylandMissing(std::string_view qt_said) {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty())
        return "XDG_RUNTIME_DIR is not set";
    if (!QFileInfo(QString::fromStdString(runtime)).isDir())
        return "XDG_RUNTIME_DIR " + Shown(runtime) + " is not a folder";
    const std::string display = Environment("WAYLAND_DISPLAY");
    if (display.empty())
        return "WAYLAND_DISPLAY is not set";
    const std::string reason = WaylandReason(qt_said);
    return "cannot connect to " + Shown(display) + (reason.empty() ? "" : " (" + reason + ")");
}

// What stopped one platform, as far as can be told.
std::string Missing(const std::string& platform, std::string_view qt_said) {
    const KnownPlugin* known = Known(platform);
    if (!PluginInstalled(platform)) {
        return known ? std::string(known->what) + " is not installed (Debian's " + known->package + " has it)"
                     : std::string("no such Qt platform plugin");
    }
    if (platform == "xcb")
        return X11Missing();
    if (platform == "wayland" || platform == "wayland-egl")
        return WaylandMissing(qt_said);
    return "it did not start";
}

} // namespace

std::string DisplayProblem(std::string_view qt_said) {
    const std::vector<std::string> platforms = PlatformCandidates();
    if (platforms.size() == 1 && platforms.front() == "xcb") {
        const std::string display = Environment("DISPLAY");
        if (!PluginInstalled("xcb") || display.empty())
            return "VornChart: cannot open the display: " + Missing("xcb", qt_said);
        return "VornChart: cannot open the display " + Shown(display);
    }
    std::string tried;
    for (const std::string& platform : platforms) {
        tried += tried.empty() ? "" : "; ";
        tried += Shown(platform) + ": " + Missing(platform, qt_said);
    }
    return "VornChart: cannot open the display: no Qt platform plugin could start (" + tried + ")";
}

} // namespace app
