// The window at the scales screens come in: at 1.5, twice and three times the pixels (a
// Wayland output of scale 2) it is drawn in the screen's pixels, its layout the design's
// and its text as large as the scale and sharp; at half as many again through the
// resolution rule (144 pixels per inch) its lines keep one thickness.
#include "LookPixels.h"
#include "LookWindow.h"
#include "forms/TApplication.h"
#include "platform/FontFace.h"

#include <QFontDatabase>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using look_test::At;

namespace {

const QRgb Black = qRgb(0, 0, 0);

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

// Each face the window is drawn in: the pinned fallback, and the design's own where
// fonts-wine is installed (its window font a face of bitmaps, its count font the fallback's
// bold).
struct FaceAtScale {
    const char* face;
    qreal scale;
};

void PrintTo(const FaceAtScale& c, std::ostream* os) {
    *os << c.face << " at " << c.scale;
}

class TextAtScale : public testing::TestWithParam<FaceAtScale> {};

// Every text is laid out as at scale 1 and drawn as large as the scale: the labels, the
// gauges' percentages and the caption of the frame the window draws itself, each with its
// ink the scale's times its ink at scale 1. At a whole scale the rest of the picture holds
// too: the design's pixels whole blocks and every text sharp, the design's face of bitmaps
// too, which has no strike of those sizes (its strike of scale 1 enlarged would fail).
TEST_P(TextAtScale, EveryTextIsTheScalesTimesItsSize) {
    const FaceAtScale c = GetParam();
    if (!QFontDatabase::families().contains(QString::fromLatin1(c.face)))
        GTEST_SKIP() << c.face << " is not installed (scripts/bootstrap.sh installs fonts-wine)";
    const look_test::FaceChosen chosen(c.face);
    const std::unique_ptr<look_test::LookWindow> framed = look_test::BuildWindow(true);
    const QImage framed_once = look_test::Render(*framed);
    const QImage framed_picture = look_test::RenderAt(*framed, c.scale);
    look_test::SaveForViewing(
        framed_picture, QStringLiteral("framed_%1_at_%2").arg(QString::fromLatin1(c.face)).arg(c.scale));
    for (const std::string& fault : look_test::TextSizeFaults(framed_picture, framed_once, c.scale, *framed))
        ADD_FAILURE() << fault;
    const int whole = qRound(c.scale);
    if (whole != c.scale)
        return;
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    for (const std::string& fault : look_test::ScaledPictureFaults(
             look_test::RenderAt(*window, whole), look_test::Render(*window), whole, *window))
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Faces, TextAtScale,
                         testing::Values(FaceAtScale{"DejaVu Sans", 1.5}, FaceAtScale{"DejaVu Sans", 2},
                                         FaceAtScale{"DejaVu Sans", 3},
                                         FaceAtScale{forms::FontFace::DesignFamily, 1.5},
                                         FaceAtScale{forms::FontFace::DesignFamily, 2},
                                         FaceAtScale{forms::FontFace::DesignFamily, 3}),
                         [](const auto& info) {
                             const std::string face =
                                 info.param.face == std::string("DejaVu Sans") ? "Fallback" : "Design";
                             return face + "At" + std::to_string(qRound(info.param.scale * 10));
                         });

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
