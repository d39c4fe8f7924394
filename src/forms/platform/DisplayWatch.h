#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <QtGui/qwindowdefs.h>
#include <functional>

struct xcb_connection_t;

namespace forms {

// What ends a run on the X11 platform that Qt itself does not tell us of.
// - Another program destroys one of our windows (xdotool windowclose, for one): Qt goes
//   on without it, so the watch calls `window_destroyed` with the window's id.
// - The connection to the X server breaks (the server ended, xkill): Qt then writes a
//   message and ends the process with exit(1) in the same breath. The watch sees every
//   message Qt writes, and the first one written once the connection has failed calls
//   `connection_lost`, on whatever thread wrote it, before Qt goes on to the exit.
// It watches for as long as it lives, on the application that exists when it is made;
// one at a time per process, since Qt's messages have one handler.
class DisplayWatch : public QAbstractNativeEventFilter {
public:
    DisplayWatch(std::function<void(WId window)> window_destroyed, std::function<void()> connection_lost);
    ~DisplayWatch() override;

    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    static void Message(QtMsgType type, const QMessageLogContext& context, const QString& text);

    xcb_connection_t* connection_ = nullptr;
    std::function<void(WId)> window_destroyed_;
    std::function<void()> connection_lost_;
};

} // namespace forms
