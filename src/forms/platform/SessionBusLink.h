#pragma once

#include <QString>
#include <thread>

namespace forms {

// Connects the application to the desktop's session bus on a thread of its own, while
// the first window is still being built. Qt's link to assistive technology is made on
// that bus the moment a window is first shown, and until the connection stands (without
// a bus, until an attempt to start one has failed) the window waits unpainted; begun
// early, that wait is over, or shorter, by the time the window appears. Made only on a
// platform whose assistive technology is reached over the session bus (X11, Wayland),
// after the application object, which the connection needs.
class SessionBusLink {
public:
    // Without a thread to spare nothing is begun, and Qt connects when it needs to.
    SessionBusLink();
    // Waits for the connection to stand or to have failed.
    ~SessionBusLink();

    SessionBusLink(const SessionBusLink&) = delete;
    SessionBusLink& operator=(const SessionBusLink&) = delete;

    // Whether the platform named so reaches assistive technology over the session bus.
    static bool UsedBy(const QString& platform_name);

private:
    std::thread connecting_;
};

} // namespace forms
