/*
 * Builds the designed window for the look tests, turns it into pictures and compares a picture at
 * a larger scale with the one at scale 1. BuildWindow must come first: the other functions use the
 * window's widget and the gauges its design fills in. The comparisons rest on TextAreas, which
 * says where texts lie at scale 1, and on TextInk, which finds a text's bounds inside such an
 * area. Faults come back as lines of text for the caller to report, while the two waiting
 * functions record test failures themselves.
 */
#include "LookWindow.h"

#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"
#include "forms/TApplication.h"
#include "frame/WindowFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace look_test {

namespace {

// The fewest of a text's design pixels that its drawing at a whole scale must draw finer
// than blocks of the scale's side: the shortest, a count's "0", has more than twenty on its curves.
constexpr int MinSharpBlocks = 10;

// Draws nothing and opens nothing: the window's look does not depend on its tables.
class StandInTable : public forms::TComponent {
public:
    using TComponent::TComponent;
    // Registered as "TTable", the name the design uses, not the C++ class name. Both listed
    // properties have setters that drop the value, so reading them from a design changes nothing.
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

// Pairs each component name in the design with the pointer of the same name. The pointers are null
// until the design is read, so a window merely constructed is not ready for TextAreas, which
// dereferences the gauges unchecked.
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
    // The handlers take the event and do nothing, so no event changes the designed picture.
    PublishHandler("FormCreate", [](forms::TComponent*) {});
    PublishHandler("Timer1Timer", [](forms::TComponent*) {});
}

std::unique_ptr<LookWindow> BuildWindow(bool own_frame) {
    // Done before Create, which reads the design and needs a class for its tables. Each call
    // passes the same static description.
    forms::ClassRegistry::Register(StandInTable::StaticClass());
    forms::TApplication& application = *forms::Application();
    // The frame choice belongs to the application, not to the window, so it is set before the
    // window is made and put back to Automatic once Create has run; otherwise later windows would
    // get their own frame too.
    if (own_frame)
        application.SetFormFrame(forms::FormFrame::Own);
    auto window = std::make_unique<LookWindow>();
    window->Create();
    application.SetFormFrame(forms::FormFrame::Automatic);
    return window;
}

// Remembers the family before replacing it. Objects that overlap must end in reverse order of
// creation, or the wrong family is put back.
FaceChosen::FaceChosen(const std::string& family) : before_(forms::Application()->FontFamily()) {
    forms::Application()->SetFontFamily(family);
}

FaceChosen::~FaceChosen() {
    forms::Application()->SetFontFamily(before_);
}

QImage Render(LookWindow& window) {
    return window.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void ShowAndWait(LookWindow& window) {
    window.Show();
    // Asked for after Show, since a widget has no window handle before its native window exists.
    QWindow* native = window.Widget()->windowHandle();
    QElapsedTimer clock;
    clock.start();
    while (!native->isExposed()) {
        if (clock.elapsed() > 10000) {
            // Gives up after ten seconds. The failure is recorded but does not stop the calling
            // test, which goes on with an unexposed window.
            ADD_FAILURE() << "the window was not exposed";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Handles what the exposure itself queued, so the caller starts with those events delivered.
    QCoreApplication::processEvents();
}

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    // Returns false so that the widget still receives the event and really paints; the flag, once
    // set, stays set.
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// Only paints delivered after the filter is installed count. A caller that lets events run between
// its change and this call may wait out the ten seconds and fail.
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

// Unlike Render, asks for no fresh painting: pending events run first, then the screen's own
// pixels are read, so an area left stale by a redraw shows.
QImage OnScreen(LookWindow& window) {
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(window.Widget()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace look_test

namespace look_test {

QImage RenderAt(LookWindow& window, qreal scale) {
    QWidget* widget = window.Widget();
    // Rounded to whole pixels: a width of 425 at scale 1.5 is 637.5 and becomes 638.
    QImage image(QSize(qRound(widget->width() * scale), qRound(widget->height() * scale)),
                 QImage::Format_RGB32);
    // With the ratio set, the widget paints in its own coordinates while the image takes the finer
    // pixels. Magenta beforehand makes a spot nobody painted stand out.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    widget->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

std::vector<TextArea> TextAreas(const LookWindow& window) {
    const forms::WindowFrame* frame = window.Frame();
    // Controls are placed relative to the client area, but pictures of a framed window start at
    // the frame's corner, so each area is shifted by the client's origin.
    const QPoint client = frame ? frame->Layout().ClientOrigin() : QPoint(0, 0);
    std::vector<TextArea> texts;
    for (const forms::TControl* control : window.Controls()) {
        if (const auto* label = dynamic_cast<const forms::TLabel*>(control))
            texts.push_back({label->Name(), label->BoundsRect().translated(client)});
    }
    // The percentage's rows, 112 to 124 of the gauge, and a little more; not the gauge's
    // first column, on which the tick marks end.
    for (const forms::TCGauge* gauge : {window.CGauge1, window.CGauge2, window.CGauge3})
        texts.push_back(
            {gauge->Name() + " percentage",
             QRect(gauge->Left() + 1, gauge->Top() + 110, gauge->Width() - 1, 17).translated(client)});
    if (frame)
        texts.push_back({"caption", frame->Layout().Caption()});
    return texts;
}

QRect TextInk(const QImage& image, const QRect& area) {
    const QRect within = area & image.rect();
    std::map<QRgb, int> counts;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    // An area wholly outside the image has no pixels and so no ink.
    if (counts.empty())
        return {};
    // On a tie the lowest colour value wins, as the map is ordered by colour.
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    QRect ink;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) != ground)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

std::optional<std::string> TextSizeFault(const std::string& name, const QImage& at_scale, QPoint origin,
                                         const QImage& at_one, const QRect& area, qreal scale) {
    const QRect one = TextInk(at_one, area);
    // The screen's pixels wholly within the area, which at a scale such as 1.5 may start
    // and end within one.
    const QPoint first(int(std::ceil(area.left() * scale)), int(std::ceil(area.top() * scale)));
    // One past the last whole pixel. At scale 1.5 an area from 3, 5 wide, spans 4.5 to 12, so
    // pixels 5 to 11 are searched.
    const QPoint end(int(std::floor((area.left() + area.width()) * scale)),
                     int(std::floor((area.top() + area.height()) * scale)));
    const QRect scaled_area = QRect(first, end - QPoint(1, 1)).translated(origin);
    const QRect seen = TextInk(at_scale, scaled_area).translated(-origin);
    const auto edges = [](const QRectF& r) {
        return std::array<qreal, 4>{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    const auto wanted = edges(QRectF(one.topLeft() * scale, QSizeF(one.size()) * scale));
    const auto got = edges(seen);
    // Ink in one picture but not in the other is a fault; none in both passes without comparing
    // edges.
    bool near = one.isEmpty() == seen.isEmpty();
    for (std::size_t i = 0; i < 4 && near && !one.isEmpty(); ++i)
        near = std::abs(got[i] - wanted[i]) <= scale + 1;
    if (near)
        return std::nullopt;
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at (" +
               std::to_string(r.left()) + ", " + std::to_string(r.top()) + ")";
    };
    std::ostringstream scale_text;
    scale_text << scale;
    return name + ": its text is " + text(seen) + " at scale " + scale_text.str() + ", at scale 1 " +
           text(one);
}

std::vector<std::string> TextSizeFaults(const QImage& at_scale, const QImage& at_one, qreal scale,
                                        const LookWindow& window) {
    std::vector<std::string> faults;
    for (const TextArea& text : TextAreas(window)) {
        if (auto fault = TextSizeFault(text.name, at_scale, QPoint(0, 0), at_one, text.area, scale))
            faults.push_back(*fault);
    }
    return faults;
}

// Needs a scale of at least 2: at 1 each block is a single pixel, never finer, so every text would
// be reported as enlarged.
std::vector<std::string> ScaledPictureFaults(const QImage& at_scale, const QImage& at_one, int scale,
                                             const LookWindow& window) {
    std::vector<std::string> faults;
    // Checked first because the loops below index the larger picture from the smaller one's size.
    if (at_scale.size() != at_one.size() * scale) {
        faults.push_back("the picture is not " + std::to_string(scale) + " times the window's size");
        return faults;
    }
    const std::vector<TextArea> texts = TextAreas(window);
    const auto text_at = [&texts](int x, int y) {
        return std::find_if(texts.begin(), texts.end(),
                            [x, y](const TextArea& text) { return text.area.contains(x, y); });
    };
    const auto colour = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00ffffffu; };
    // For each text, the design's pixels in it that the screen's pixels draw finer.
    std::vector<int> sharp(texts.size(), 0);
    for (int y = 0; y < at_one.height(); ++y) {
        for (int x = 0; x < at_one.width(); ++x) {
            // At scale 3 the design's pixel (4, 2) is the block from (12, 6) to (14, 8).
            const QRgb first = colour(at_scale, scale * x, scale * y);
            bool uniform = true;
            for (int dy = 0; dy < scale && uniform; ++dy) {
                for (int dx = 0; dx < scale && uniform; ++dx)
                    uniform = colour(at_scale, scale * x + dx, scale * y + dy) == first;
            }
            if (const auto text = text_at(x, y); text != texts.end()) {
                // Inside a text a mixed block is counted as sharpness, not as a fault, and its
                // colour is not compared. A pixel in two areas counts for the first.
                sharp[text - texts.begin()] += uniform ? 0 : 1;
            } else if ((!uniform || first != colour(at_one, x, y)) && faults.size() < 10) {
                faults.push_back("at (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") the design's pixel is not a whole block of its colour");
            }
        }
    }
    // Text enlarged would be whole blocks only, in a face of bitmaps as in one of outlines;
    // drawn at the screen's pixels, the edges of its strokes fall within blocks.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (sharp[i] < MinSharpBlocks)
            faults.push_back(texts[i].name + ": its text is enlarged, not drawn at the screen's pixels (" +
                             std::to_string(sharp[i]) + " blocks of text finer than the design's pixels)");
    }
    const std::vector<std::string> sizes = TextSizeFaults(at_scale, at_one, scale, window);
    faults.insert(faults.end(), sizes.begin(), sizes.end());
    return faults;
}

} // namespace look_test
