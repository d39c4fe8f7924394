// The window at the scales screens come in: at twice the pixels (a Wayland output of
// scale 2) it is drawn in the screen's pixels, its layout the design's and its text sharp;
// at half as many again through the resolution rule (144 pixels per inch) its lines keep
// one thickness.
#include "LookPixels.h"
#include "LookWindow.h"
#include "forms/TApplication.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <string>

using look_test::At;

namespace {

const QRgb Black = qRgb(0, 0, 0);

TEST(LookScales, AtTwiceAndThriceThePixelsTheLayoutIsTheDesignsAndTheTextIsSharp) {
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    const QImage once = look_test::Render(*window);
    for (const int scale : {2, 3}) {
        const QImage picture = look_test::RenderAt(*window, scale);
        look_test::SaveForViewing(picture, QStringLiteral("window_at_scale_%1").arg(scale));
        for (const std::string& fault : look_test::ScaledPictureFaults(picture, once, scale, *window))
            ADD_FAILURE() << "at scale " << scale << ": " << fault;
    }
}

TEST(LookScales, AtTwiceThePixelsAGaugeRedrawnMatchesTheWindowDrawnAfresh) {
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    look_test::RenderAt(*window, 2);
    window->CGauge1->SetProgress(33);
    window->Label1->SetCaption("33");
    const QImage redrawn = look_test::RenderAt(*window, 2);
    window->CGauge1->SetProgress(10);
    window->CGauge1->SetProgress(33);
    EXPECT_EQ(redrawn, look_test::RenderAt(*window, 2));
    // And the same values at scale 1 again give the scale 1 picture.
    EXPECT_EQ(look_test::RenderAt(*window, 1), look_test::Render(*window));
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
