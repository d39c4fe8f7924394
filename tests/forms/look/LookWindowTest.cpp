#include "LookWindow.h"

#include "LookDesignedPicture.h"
#include "LookPixels.h"
#include "forms/TApplication.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

using look_test::At;

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);

look_test::SchemeColours Scheme() {
    const QPalette palette = QApplication::palette();
    return {palette.color(QPalette::Button).rgb(), palette.color(QPalette::WindowText).rgb()};
}

void ExpectNoFaults(const QImage& picture, const char* what) {
    const auto faults = look_test::DesignedPictureFaults(picture, Scheme());
    for (const std::string& fault : faults)
        ADD_FAILURE() << what << ": " << fault;
}

class LookWindowTest : public testing::Test {
protected:
    void SetUp() override { window_ = look_test::BuildWindow(); }
    std::unique_ptr<look_test::LookWindow> window_;
};

TEST_F(LookWindowTest, StartsWithTheDesignedPicture) {
    const QImage picture = look_test::Render(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_designed"));
    EXPECT_EQ(picture.size(), QSize(427, 282));
    ExpectNoFaults(picture, "rendered");

    look_test::ShowAndWait(*window_);
    const QImage shown = look_test::OnScreen(*window_);
    look_test::SaveForViewing(shown, QStringLiteral("window_shown"));
    ExpectNoFaults(shown, "on screen");
}

TEST_F(LookWindowTest, FrameIsFixedWithoutMaximisingAndPlaced) {
    QWidget* widget = window_->Widget();
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Vorn2002 [DataBase Grafiği]"));
    EXPECT_EQ(widget->minimumSize(), QSize(427, 282));
    EXPECT_EQ(widget->maximumSize(), QSize(427, 282));
    const Qt::WindowFlags flags = widget->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    look_test::ShowAndWait(*window_);
    EXPECT_EQ(widget->frameGeometry().topLeft(), QPoint(313, 165));
    EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the main icon is the windows' icon";
}

// Each count label is 41 × 13 and centred; a count wider than that is cut at both sides,
// and only the top 13 rows of the count font's line are drawn.
TEST_F(LookWindowTest, CountLabelClipsAWideCountAtBothSidesAndItsLineAtThirteenRows) {
    window_->Label1->SetCaption("88888888");
    const QImage picture = look_test::Render(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_wide_count"));
    const QRect label(40, 224, 41, 13);
    const QRect ink = look_test::InkBounds(picture, label, Black);
    EXPECT_EQ(ink.left(), label.left());
    EXPECT_EQ(ink.right(), label.right());
    for (int y = 216; y < 244; ++y) {
        for (int x = 33; x < 89; ++x) {
            if (!label.contains(x, y)) {
                ASSERT_EQ(At(picture, x, y), Red) << "outside the label at (" << x << ", " << y << ")";
            }
        }
    }

    // Descenders reach below the 13th row of the line; the label cuts them off.
    const QFont count_font = window_->Label1->Font().ToQFont();
    const QFontMetrics metrics(count_font);
    ASSERT_GT(metrics.height(), 13);
    QImage line(100, metrics.height(), QImage::Format_RGB32);
    line.fill(Qt::white);
    {
        QPainter painter(&line);
        painter.setFont(count_font);
        painter.setPen(Qt::black);
        painter.drawText(0, metrics.ascent(), QStringLiteral("gjpqy"));
    }
    ASSERT_FALSE(look_test::InkBounds(line, QRect(0, 13, 100, metrics.height() - 13), Black).isEmpty());
    window_->Label1->SetCaption("gjpqy");
    const QImage cut = look_test::Render(*window_);
    EXPECT_FALSE(look_test::InkBounds(cut, label, Black).isEmpty());
    EXPECT_TRUE(look_test::InkBounds(cut, QRect(33, 237, 56, 7), Black).isEmpty());
}

// The tick marks lie above CGauge1 in the stacking order: a redraw of the gauge draws
// them again over its first column.
TEST_F(LookWindowTest, GaugeRedrawKeepsTheTickMarksOverItsFirstColumn) {
    look_test::ShowAndWait(*window_);
    window_->CGauge1->SetProgress(40); // 100 %, on screen with the next paint
    const QImage picture = look_test::OnScreen(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_gauge_full"));
    EXPECT_EQ(At(picture, 32, 8), White) << "the gauge's row 0 is never covered";
    for (int y = 9; y < 244; ++y) {
        const bool tick = y >= 24 && y <= 234 && (y - 24) % 10 == 0;
        EXPECT_EQ(At(picture, 32, y), tick ? Black : Red) << "row " << y;
        EXPECT_EQ(At(picture, 33, y), Red) << "row " << y;
    }
}

// A new count is drawn on a fresh picture of what lies beneath it: nothing of the old
// text stays.
TEST_F(LookWindowTest, NewCountReplacesTheOldOnTheBar) {
    look_test::ShowAndWait(*window_);
    window_->Label1->SetCaption("88888");
    look_test::WaitForPaint(*window_);
    const QImage before = look_test::OnScreen(*window_);
    window_->Label1->SetCaption("1");
    look_test::WaitForPaint(*window_);
    const QImage after = look_test::OnScreen(*window_);
    const QRect label(40, 224, 41, 13);
    const QRect wide = look_test::InkBounds(before, label, Black);
    const QRect narrow = look_test::InkBounds(after, label, Black);
    ASSERT_FALSE(narrow.isEmpty());
    EXPECT_LT(narrow.width(), wide.width());
    const QImage fresh = look_test::Render(*window_);
    EXPECT_EQ(after, fresh) << "what is on screen is the picture drawn afresh";
}

class LookWindowScaled : public testing::Test {
protected:
    // 105 pixels per inch make the window font 12 pixels high, whose line is 14 rows in
    // the pinned face: the window grows by 14 / 13.
    void SetUp() override {
        forms::Application()->SetPixelsPerInch(105);
        window_ = look_test::BuildWindow();
    }
    void TearDown() override {
        window_.reset();
        forms::Application()->SetPixelsPerInch(0);
    }
    std::unique_ptr<look_test::LookWindow> window_;
};

TEST_F(LookWindowScaled, EveryEdgeAndTheClientSizeScaleByTheLineHeight) {
    EXPECT_EQ(window_->Font().Height(), -12);
    EXPECT_EQ(QFontMetrics(window_->Font().ToQFont()).height(), 14);
    EXPECT_EQ(window_->ClientWidth(), 460);
    EXPECT_EQ(window_->ClientHeight(), 304);
    EXPECT_EQ(window_->Shape1->BoundsRect(), QRect(0, 0, 458, 303));
    EXPECT_EQ(window_->CGauge1->BoundsRect(), QRect(34, 9, 62, 254));
    EXPECT_EQ(window_->Shape5->BoundsRect(), QRect(26, 17, 1, 260));
    EXPECT_EQ(window_->Shape7->BoundsRect(), QRect(17, 26, 19, 1));
    // The count label keeps its scaled box; its font grows from 9 to 10 points.
    EXPECT_EQ(window_->Label1->BoundsRect(), QRect(43, 241, 44, 14));
    EXPECT_EQ(window_->Label1->Font().Height(), -15);
    // Labels sized to their text are placed by the scale and sized by their new fonts.
    const QFontMetrics legend(window_->Label4->Font().ToQFont());
    EXPECT_EQ(window_->Label4->BoundsRect(),
              QRect(370, 103, legend.horizontalAdvance(QString::fromUtf8("Örnek No : 1")), 14));
    const QFontMetrics caption(window_->Label7->Font().ToQFont());
    EXPECT_EQ(window_->Label7->Left(), 112);
    EXPECT_EQ(window_->Label7->Width(), caption.horizontalAdvance(QStringLiteral("DataBase")));

    const QImage picture = look_test::Render(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_scaled"));
    ASSERT_EQ(picture.size(), QSize(460, 304));
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
    EXPECT_EQ(At(picture, 457, 100), Black) << "Shape1's right edge";
    EXPECT_EQ(At(picture, 458, 100), face | 0xff000000u);
    EXPECT_EQ(At(picture, 459, 303), face | 0xff000000u);
    EXPECT_EQ(At(picture, 100, 302), Black) << "Shape1's bottom edge";
    // CGauge1 at 25 %: F = ⌊25 × 255 / 100⌋ = 63, rows 192 to 253 of the gauge.
    EXPECT_EQ(At(picture, 35, 9 + 191), White);
    EXPECT_EQ(At(picture, 35, 9 + 192), Red);
    EXPECT_EQ(At(picture, 35, 9 + 253), Red);
}

} // namespace
