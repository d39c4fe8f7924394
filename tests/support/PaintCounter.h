#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace forms_test {

// Counts the paints a window really makes over one rectangle, by watching the paint
// events that reach it. A paint while a call runs is a redraw made now; one that the
// event loop makes later is a redraw that was marked for the next paint.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget& window, QRect area) : area_(area) { window.installEventFilter(this); }

    int Paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().intersects(area_))
            ++paints_;
        return QObject::eventFilter(watched, event);
    }

private:
    QRect area_;
    int paints_ = 0;
};

// Shows the window and runs the event loop until it is on the screen and drawn.
inline void ShowAndDraw(QWidget& window) {
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (clock.elapsed() > 10000) {
            ADD_FAILURE() << "the window never came on the screen";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();
}

// Runs the event loop until the window has drawn everything marked for its next paint.
// It marks its own top-left pixel too and waits for that, so the wait ends even when
// nothing else was marked; keep what is watched away from that pixel.
inline void DrawMarked(QWidget& window) {
    const QRect probe(0, 0, 1, 1);
    PaintCounter drawn(window, probe);
    window.update(probe);
    QElapsedTimer clock;
    clock.start();
    while (drawn.Paints() == 0) {
        // Without the paint, a count of paints that did not happen would prove nothing.
        if (clock.elapsed() > 10000) {
            ADD_FAILURE() << "the window did not paint what was marked";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

} // namespace forms_test
