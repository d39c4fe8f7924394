#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <QtGui/qwindowdefs.h>
#include <functional>

struct xcb_connection_t;

namespace forms {

// What ends a run on the X11 and Wayland platforms that Qt itself does not tell us of.
// - Another program destroys one of our windows (xdotool windowclose, for one; X11 only):
//   Qt goes on without it, so the watch calls `window_destroyed` with the window's id.
// - The connection to the display breaks (the X server or the Wayland compositor ended,
//   as at a logout, or xkill): Qt then writes a message and ends the process in the same
//   breath, with exit(1) on X11 and _exit(1) on Wayland, so that no exit hook runs. The
//   watch sees every message Qt writes, and the first one written once the connection has
//   failed calls `connection_lost` on the application's thread, before Qt goes on to the
//   exit: at once when that thread wrote it, else through its event loop while the thread
//   that wrote it waits. Whatever `connection_lost` does had best not return.
// It watches for as long as it lives, on the application that exists when it is made;
// one at a time per process, since Qt's messages have one handler. On another platform
// it watches nothing.
class DisplayWatch : public QAbstractNativeEventFilter {
public:
    DisplayWatch(std::function<void(WId window)> window_destroyed, std::function<void()> connection_lost);
    ~DisplayWatch() override;

    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    static void Message(QtMsgType type, const QMessageLogContext& context, const QString& text);
    bool Broken() const;

    xcb_connection_t* connection_ = nullptr;
    // Wayland's display and libwayland's way of asking it for its error, found in the
    // library that Qt's plugin loaded.
    void* wayland_display_ = nullptr;
    int (*wayland_error_)(void* display) = nullptr;
    std::function<void(WId)> window_destroyed_;
    std::function<void()> connection_lost_;
};

} // namespace forms
