/*
 * Pushes a wait pointer as Qt's override cursor and pops it on destruction, with shown_ recording
 * whether this object pushed one.
 */
#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace tables {

BusyCursor::BusyCursor() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread() ||
        QGuiApplication::overrideCursor() != nullptr)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

BusyCursor::~BusyCursor() {
    if (!shown_)
        return;
    const QCursor* current = QGuiApplication::overrideCursor();
    // A pointer of another shape set in the meantime is left alone.
    if (current != nullptr && current->shape() == Qt::WaitCursor)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace tables
