#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace forms {

// The application's link to the desktop's session bus, over which Qt reaches assistive
// technology the moment a window is first shown. Qt's own connection waits without end
// for a bus that never answers (a frozen bus daemon), and where there is no bus at all it
// starts one of its own (dbus-launch), which outlives the program. So the bus is asked
// first, on a thread of its own while the window is built, whether it answers at all,
// and given a bounded time to; a bus that does not, or none, is kept from Qt, and the
// window goes without assistive technology rather than waiting. A bus that answers gets
// Qt's connection made on the same thread, so that the first window need not wait for it.
// Made only on a platform whose assistive technology is reached over the session bus
// (X11, Wayland), after the application object, which the connection needs.
class SessionBusLink {
public:
    // How long the bus is given to answer, from the link's start.
    static constexpr std::chrono::milliseconds Patience{300};

    // Before the application object exists: where no bus is named and none lies in the
    // user's runtime folder, the session bus is turned off for the process, so that
    // nothing starts one of its own. Call while the process has one thread.
    static void ForgoAutolaunch();

    SessionBusLink();
    // Waits for the connection to stand or to have failed.
    ~SessionBusLink();

    SessionBusLink(const SessionBusLink&) = delete;
    SessionBusLink& operator=(const SessionBusLink&) = delete;

    // Waits, at most until Patience has passed since the start, for the bus to answer;
    // one that has not answered by then is turned off for the process, so that nothing
    // waits for it later. True when the bus answered. Call before any other thread of
    // the process may read its environment, such as a database's.
    bool AwaitAnswer();

    // Whether the platform named so reaches assistive technology over the session bus.
    static bool UsedBy(const QString& platform_name);

    // Whether a D-Bus server at `address` (D-Bus's address syntax, entries separated by
    // ";") answers a client's first words within `patience`. Only unix and numeric tcp
    // addresses can be asked; any other never answers here.
    static bool Answers(const std::string& address, std::chrono::milliseconds patience);

private:
    void Ask(std::string address, bool connect_qt);

    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable told_;
    bool asked_ = false;
    bool answered_ = false;
    bool given_up_ = false;
    std::thread asking_;
};

} // namespace forms
