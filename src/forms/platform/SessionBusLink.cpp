#include "SessionBusLink.h"

#include <QDBusConnection>
#include <system_error>

namespace forms {

SessionBusLink::SessionBusLink() {
    try {
        connecting_ = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        // No thread: Qt makes the connection itself when the window is first shown.
    }
}

SessionBusLink::~SessionBusLink() {
    if (connecting_.joinable())
        connecting_.join();
}

bool SessionBusLink::UsedBy(const QString& platform_name) {
    return platform_name == QLatin1String("xcb") || platform_name == QLatin1String("wayland");
}

} // namespace forms
