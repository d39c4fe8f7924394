// The window at the scales screens come in: at twice the pixels (a Wayland output of
// scale 2) it is drawn in the screen's pixels, its layout the design's and its text sharp;
// at half as many again through the resolution rule (144 pixels per inch) its lines keep
// one thickness.
#include "LookPixels.h"
#include "LookWindow.h"
#include "forms/TApplication.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

using look_test::At;

namespace {

const QRgb Black = qRgb(0, 0, 0);

// The window drawn onto a screen of `scale` times its pixels.
QImage RenderAt(look_test::LookWindow& window, qreal scale) {
    QWidget* widget = window.Widget();
    QImage image(widget->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

// The rectangles where the window shows text: its labels and each gauge's percentage.
std::vector<QRect> TextAreas(const look_test::LookWindow& window) {
    std::vector<QRect> areas;
    for (const forms::TControl* control : window.Controls()) {
        if (const auto* label = dynamic_cast<const forms::TLabel*>(control))
            areas.push_back(label->BoundsRect());
    }
    for (const forms::TCGauge* gauge : {window.CGauge1, window.CGauge2, window.CGauge3})
        areas.push_back(QRect(gauge->Left(), gauge->Top() + 110, gauge->Width(), 17));
    return areas;
}

bool InText(const std::vector<QRect>& areas, int x, int y) {
    for (const QRect& area : areas) {
        if (area.contains(x, y))
            return true;
    }
    return false;
}

TEST(LookScales, AtTwiceThePixelsTheLayoutIsTheDesignsAndTheTextIsSharp) {
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    const QImage once = look_test::Render(*window);
    const QImage twice = RenderAt(*window, 2);
    look_test::SaveForViewing(twice, QStringLiteral("window_at_scale_2"));
    ASSERT_EQ(twice.size(), once.size() * 2);
    const std::vector<QRect> text = TextAreas(*window);
    int doubled_text = 0;
    int sharp_text = 0;
    for (int y = 0; y < once.height(); ++y) {
        for (int x = 0; x < once.width(); ++x) {
            const QRgb block[] = {At(twice, 2 * x, 2 * y), At(twice, 2 * x + 1, 2 * y),
                                  At(twice, 2 * x, 2 * y + 1), At(twice, 2 * x + 1, 2 * y + 1)};
            const bool uniform = block[0] == block[1] && block[0] == block[2] && block[0] == block[3];
            if (!InText(text, x, y)) {
                // Every shape, bar and the background: each pixel of the design is two by two.
                ASSERT_TRUE(uniform && block[0] == At(once, x, y))
                    << "at (" << x << ", " << y << "): " << look_test::Rgb(At(once, x, y)) << " becomes "
                    << look_test::Rgb(block[0]) << " " << look_test::Rgb(block[1]) << " "
                    << look_test::Rgb(block[2]) << " " << look_test::Rgb(block[3]);
            } else if (!uniform) {
                ++sharp_text;
            } else if (block[0] != At(once, x, y)) {
                ++doubled_text;
            }
        }
    }
    // Text enlarged would be all whole blocks of two by two; drawn at the screen's pixels,
    // the edges of its strokes fall within blocks.
    EXPECT_GT(sharp_text, 200) << "text pixels drawn finer than the design's: " << sharp_text;
    EXPECT_GE(sharp_text, doubled_text);
}

TEST(LookScales, AtTwiceThePixelsAGaugeRedrawnMatchesTheWindowDrawnAfresh) {
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    RenderAt(*window, 2);
    window->CGauge1->SetProgress(33);
    window->Label1->SetCaption("33");
    const QImage redrawn = RenderAt(*window, 2);
    window->CGauge1->SetProgress(10);
    window->CGauge1->SetProgress(33);
    EXPECT_EQ(redrawn, RenderAt(*window, 2));
    // And the same values at scale 1 again give the scale 1 picture.
    EXPECT_EQ(RenderAt(*window, 1), look_test::Render(*window));
}

class LookOneAndAHalf : public testing::Test {
protected:
    void SetUp() override {
        forms::Application()->SetPixelsPerInch(144);
        window_ = look_test::BuildWindow();
    }
    void TearDown() override {
        window_.reset();
        forms::Application()->SetPixelsPerInch(0);
    }
    std::unique_ptr<look_test::LookWindow> window_;
};

// Half as many pixels again: the resolution rule scales every edge, and every line (the
// axis, the base line, the tick marks) is as thick as the others, in the bounds and on
// screen.
TEST_F(LookOneAndAHalf, EveryLineIsAsThickAsTheOthers) {
    const QRect axis = window_->Shape5->BoundsRect();
    ASSERT_GT(axis.width(), 1);
    const QImage picture = look_test::Render(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_at_144_ppi"));
    int ticks = 0;
    for (const forms::TControl* control : window_->Controls()) {
        const QRect bounds = control->BoundsRect();
        const auto* shape = dynamic_cast<const forms::TShape*>(control);
        if (!shape || bounds.height() >= 10 || bounds.width() < 10)
            continue;
        ++ticks;
        EXPECT_EQ(bounds.height(), axis.width()) << shape->Name();
        // Left of the axis, the tick's black rows on screen.
        int black = 0;
        for (int y = bounds.top() - 3; y <= bounds.bottom() + 3; ++y)
            black += At(picture, bounds.left(), y) == Black;
        EXPECT_EQ(black, axis.width()) << shape->Name();
    }
    EXPECT_EQ(ticks, 23) << "22 tick marks and the base line";
}

} // namespace
