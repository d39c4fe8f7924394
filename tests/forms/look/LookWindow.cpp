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
#include <algorithm>
#include <gtest/gtest.h>

namespace look_test {

namespace {

// Draws nothing and opens nothing: the window's look does not depend on its tables.
class StandInTable : public forms::TComponent {
public:
    using TComponent::TComponent;
    static const forms::ClassInfo& StaticClass() {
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
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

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
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(window.Widget()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace look_test

namespace look_test {

QImage RenderAt(LookWindow& window, int scale) {
    QWidget* widget = window.Widget();
    QImage image(widget->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    widget->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

std::vector<std::string> ScaledPictureFaults(const QImage& at_scale, const QImage& at_one, int scale,
                                             const LookWindow& window) {
    std::vector<std::string> faults;
    if (at_scale.size() != at_one.size() * scale) {
        faults.push_back("the picture is not " + std::to_string(scale) + " times the window's size");
        return faults;
    }
    std::vector<QRect> text;
    for (const forms::TControl* control : window.Controls()) {
        if (dynamic_cast<const forms::TLabel*>(control))
            text.push_back(control->BoundsRect());
    }
    for (const forms::TCGauge* gauge : {window.CGauge1, window.CGauge2, window.CGauge3})
        text.push_back(QRect(gauge->Left(), gauge->Top() + 110, gauge->Width(), 17));
    const auto in_text = [&text](int x, int y) {
        return std::any_of(text.begin(), text.end(),
                           [x, y](const QRect& area) { return area.contains(x, y); });
    };
    const auto colour = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00ffffffu; };
    int sharp = 0;
    for (int y = 0; y < at_one.height(); ++y) {
        for (int x = 0; x < at_one.width(); ++x) {
            const QRgb first = colour(at_scale, scale * x, scale * y);
            bool uniform = true;
            for (int dy = 0; dy < scale && uniform; ++dy) {
                for (int dx = 0; dx < scale && uniform; ++dx)
                    uniform = colour(at_scale, scale * x + dx, scale * y + dy) == first;
            }
            if (in_text(x, y)) {
                sharp += uniform ? 0 : 1;
            } else if ((!uniform || first != colour(at_one, x, y)) && faults.size() < 10) {
                faults.push_back("at (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") the design's pixel is not a whole block of its colour");
            }
        }
    }
    // Text enlarged would be whole blocks only; drawn at the screen's pixels, the edges
    // of its strokes fall within blocks.
    if (sharp < 200)
        faults.push_back("the text is enlarged, not drawn at the screen's pixels (" + std::to_string(sharp) +
                         " blocks of text finer than the design's pixels)");
    return faults;
}

} // namespace look_test
