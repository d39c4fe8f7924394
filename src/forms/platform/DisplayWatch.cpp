#include "DisplayWatch.h"

#include <QGuiApplication>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <thread>
#include <xcb/xcb.h>

namespace forms {

namespace {

// A message may come from any of Qt's threads, so what the handler reads is kept apart
// from the watch and stays valid after it.
std::atomic<DisplayWatch*> current_watch{nullptr};
std::atomic<QtMessageHandler> previous_handler{nullptr};
// Whether the end was asked of the application's thread, and whether it is being made.
std::atomic<bool> loss_told{false};
std::atomic<bool> loss_ending{false};

} // namespace

DisplayWatch::DisplayWatch(std::function<void(WId)> window_destroyed, std::function<void()> connection_lost)
    : window_destroyed_(std::move(window_destroyed)), connection_lost_(std::move(connection_lost)) {
    if (!qGuiApp)
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        connection_ = x11->connection();
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // The plugin loaded libwayland-client for itself, out of the program's sight; it is
        // asked for the one function the watch needs, without loading anything anew.
        if (void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD)) {
            wayland_error_ = reinterpret_cast<int (*)(void*)>(dlsym(library, "wl_display_get_error"));
            dlclose(library);
        }
        if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
            wayland_display_ = native->nativeResourceForIntegration("wl_display");
        if (!wayland_error_ || !wayland_display_)
            wayland_display_ = nullptr;
    }
    if (!connection_ && !wayland_display_)
        return;
    loss_told = false;
    loss_ending = false;
    current_watch = this;
    previous_handler = qInstallMessageHandler(&DisplayWatch::Message);
    if (connection_)
        qGuiApp->installNativeEventFilter(this);
}

DisplayWatch::~DisplayWatch() {
    if (!connection_ && !wayland_display_)
        return;
    if (qGuiApp && connection_)
        qGuiApp->removeNativeEventFilter(this);
    current_watch = nullptr;
    qInstallMessageHandler(previous_handler);
}

bool DisplayWatch::Broken() const {
    if (connection_)
        return xcb_connection_has_error(connection_) != 0;
    return wayland_display_ && wayland_error_(wayland_display_) != 0;
}

bool DisplayWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    if (event_type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event that another client sent; a destruction is the server's.
    if (event->response_type == XCB_DESTROY_NOTIFY) {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        window_destroyed_(destroyed->window);
    }
    return false;
}

void DisplayWatch::Message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (const QtMessageHandler previous = previous_handler)
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    DisplayWatch* watch = current_watch;
    if (!watch || !qGuiApp || !watch->Broken())
        return;
    if (QThread::currentThread() == qGuiApp->thread()) {
        // Qt ends the process once this returns, so the end is made here, even while the
        // end asked for below still waits in the queue.
        if (!loss_ending.exchange(true))
            watch->connection_lost_();
        return;
    }
    // Qt's thread that reads the Wayland display may be the one to see the loss, and may
    // end the process as soon as this returns. The end is made on the application's own
    // thread, where its loop takes it at once; this thread waits for it, a bounded time
    // in case that thread is held.
    if (loss_told.exchange(true))
        return;
    QMetaObject::invokeMethod(
        qGuiApp,
        [lost = watch->connection_lost_] {
            if (!loss_ending.exchange(true))
                lost();
        },
        Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

} // namespace forms
