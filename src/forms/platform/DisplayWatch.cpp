#include "DisplayWatch.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <cstdio>
#include <xcb/xcb.h>

namespace forms {

namespace {

// A message may come from any of Qt's threads, so what the handler reads is kept apart
// from the watch and stays valid after it.
std::atomic<DisplayWatch*> current_watch{nullptr};
std::atomic<QtMessageHandler> previous_handler{nullptr};
std::atomic<bool> loss_told{false};

} // namespace

DisplayWatch::DisplayWatch(std::function<void(WId)> window_destroyed, std::function<void()> connection_lost)
    : window_destroyed_(std::move(window_destroyed)), connection_lost_(std::move(connection_lost)) {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        connection_ = x11->connection();
    if (!connection_)
        return;
    loss_told = false;
    current_watch = this;
    previous_handler = qInstallMessageHandler(&DisplayWatch::Message);
    qGuiApp->installNativeEventFilter(this);
}

DisplayWatch::~DisplayWatch() {
    if (!connection_)
        return;
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    current_watch = nullptr;
    qInstallMessageHandler(previous_handler);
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
    DisplayWatch* watch = current_watch;
    if (watch && xcb_connection_has_error(watch->connection_) != 0 && !loss_told.exchange(true))
        watch->connection_lost_();
    if (const QtMessageHandler previous = previous_handler)
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace forms
