/*
 * Builds a form from VORN_WINDOW_DESIGN and turns it into images by two routes. BuildWindow
 * registers a table class that ignores its properties, then creates the form, whose constructor
 * has bound the published names to its fields. Render has the widget paint itself and needs no
 * shown window, while OnScreen copies what the screen already holds and so follows ShowAndWait.
 * After a change, WaitForPaint pumps events until a paint passes. Both waits give up after ten
 * seconds with a test failure instead of hanging.
 */
#include "LookWindow.h"

#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace look_test {

namespace {

// Draws nothing and opens nothing: the window's look does not depend on its tables.
class StandInTable : public forms::TComponent {
public:
    using TComponent::TComponent;
    static const forms::ClassInfo& StaticClass() {
        // The name is "TTable", not the class's own, so that a design naming TTable gets this
        // class; its setters take the designed values and drop them.
        static const forms::ClassInfo info{"TTable",
                                           &TComponent::StaticClass(),
                                           [](TComponent* owner) -> std::unique_ptr<TComponent> {
                                               return std::make_unique<StandInTable>(owner);
                                           },
                                           {{"DatabaseName", [](TComponent&, const forms::DesignValue&) {}},
                                            {"TableName", [](TComponent&, const forms::DesignValue&) {}}}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }
};

} // namespace

LookWindow::LookWindow() : TForm(nullptr, VORN_WINDOW_DESIGN) {
    PublishMember("Shape1", Shape1);
    PublishMember("CGauge1", CGauge1);
    PublishMember("CGauge2", CGauge2);
    PublishMember("CGauge3", CGauge3);
    PublishMember("Label1", Label1);
    PublishMember("Label2", Label2);
    PublishMember("Label3", Label3);
    PublishMember("Label4", Label4);
    PublishMember("Label7", Label7);
    PublishMember("Shape5", Shape5);
    PublishMember("Shape7", Shape7);
    PublishHandler("FormCreate", [](forms::TComponent*) {});
    PublishHandler("Timer1Timer", [](forms::TComponent*) {});
}

std::unique_ptr<LookWindow> BuildWindow() {
    forms::ClassRegistry::Register(StandInTable::StaticClass());
    auto window = std::make_unique<LookWindow>();
    window->Create();
    return window;
}

QImage Render(LookWindow& window) {
    return window.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void ShowAndWait(LookWindow& window) {
    window.Show();
    // windowHandle() is null until the native window exists, so Show must come first.
    QWindow* native = window.Widget()->windowHandle();
    QElapsedTimer clock;
    clock.start();
    while (!native->isExposed()) {
        if (clock.elapsed() > 10000) {
            ADD_FAILURE() << "the window was not exposed";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();
}

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning false lets the event go on to the widget, so the filter only observes.
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// Only paints delivered during the call count: a change that redraws at once has already painted
// and would leave this waiting.
void WaitForPaint(LookWindow& window) {
    PaintWatch watch;
    window.Widget()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    while (!watch.painted && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window.Widget()->removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted) << "the window was not painted";
}

QImage OnScreen(LookWindow& window) {
    // Pending updates must reach the screen before it is copied.
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(window.Widget()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace look_test
