#include "LookPixels.h"
#include "forms/Exception.h"
#include "paint/GaugePicture.h"
#include "platform/FontFace.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

using forms::GaugePicture;
using look_test::At;
using look_test::Complement;
using look_test::Rgb;

namespace {

constexpr int Width = 57;
constexpr int Height = 236;
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 128, 0);
const QRgb Blue = qRgb(0, 0, 255);

QFont WindowFont() {
    return forms::FontFace::Make(11, false);
}

// Where the percentage text's glyphs fall, drawn on its own at the place the gauge's
// layout gives it: column ⌊(w + 1 − text width) / 2⌋, row ⌊(h + 1 − line height) / 2⌋.
QImage GlyphMask(int percent, int w, int h) {
    const QFont font = WindowFont();
    const QFontMetrics metrics(font);
    const QString text = QString::number(percent) + u'%';
    QImage mask(w, h, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int left = (w + 1 - metrics.horizontalAdvance(text)) / 2;
    const int top = (h + 1 - metrics.height()) / 2;
    painter.drawText(left, top + metrics.ascent(), text);
    return mask;
}

// The picture the rules give: back colour, the bar on rows h + 1 − F to h − 1, and the
// complement of either wherever a glyph lies.
QRgb Expected(const QImage& glyphs, int x, int y, int first_bar_row, QRgb fore, QRgb back) {
    const QRgb base = y >= first_bar_row && y <= Height - 1 ? fore : back;
    return At(glyphs, x, y) == qRgb(0, 0, 0) ? Complement(base) : base;
}

struct BarCase {
    int percent;
    int reach;
    int first_row; // first covered row, or -1 when none is
    int rows;
};

class GaugeBars : public testing::TestWithParam<BarCase> {};

TEST_P(GaugeBars, CoverTheRowsOfTheTable) {
    const BarCase c = GetParam();
    EXPECT_EQ(GaugePicture::BarReach(c.percent, Height), c.reach);

    GaugePicture composer;
    const QImage& picture = composer.Compose(QSize(Width, Height), c.percent, Red, White, WindowFont());
    ASSERT_EQ(picture.size(), QSize(Width, Height));
    int covered = 0;
    for (int y = 0; y < Height; ++y) {
        const bool in_bar = c.first_row >= 0 && y >= c.first_row && y <= Height - 1;
        // The outermost columns carry no text, so they show the bar exactly.
        for (int x : {0, Width - 1}) {
            ASSERT_EQ(At(picture, x, y), in_bar ? Red : White)
                << "p " << c.percent << " column " << x << " row " << y;
        }
        covered += in_bar ? 1 : 0;
    }
    EXPECT_EQ(covered, c.rows);
    EXPECT_EQ(At(picture, 0, 0), White) << "row 0 is never covered";
}

INSTANTIATE_TEST_SUITE_P(WindowGauge, GaugeBars,
                         testing::Values(BarCase{0, 0, -1, 0}, BarCase{1, 2, 235, 1},
                                         BarCase{15, 35, 202, 34}, BarCase{20, 47, 190, 46},
                                         BarCase{25, 59, 178, 58}, BarCase{50, 118, 119, 117},
                                         BarCase{99, 234, 3, 233}, BarCase{100, 236, 1, 235}),
                         [](const auto& info) { return "p" + std::to_string(info.param.percent); });

TEST(GaugeBarReach, IsHeldBelowTheHeightAndComputedWithoutOverflow) {
    EXPECT_EQ(GaugePicture::BarReach(100, 0), 0);
    EXPECT_EQ(GaugePicture::BarReach(100, 1), 1);
    EXPECT_EQ(GaugePicture::BarReach(100, 99), 99); // 100 would reach row 0: held at h
    EXPECT_EQ(GaugePicture::BarReach(99, 100), 99);
    EXPECT_EQ(GaugePicture::BarReach(100, 2147483646), 2147483646);
}

TEST(GaugePictureGrowth, NinetyNineToHundredAddsTwoRows) {
    GaugePicture composer;
    auto rows_of_bar = [&](int percent) {
        const QImage& picture = composer.Compose(QSize(Width, Height), percent, Blue, White, WindowFont());
        int rows = 0;
        for (int y = 0; y < Height; ++y)
            rows += At(picture, 0, y) == Blue ? 1 : 0;
        return rows;
    };
    EXPECT_EQ(rows_of_bar(99), 233);
    EXPECT_EQ(rows_of_bar(100), 235);
}

struct TextCase {
    const char* name;
    int percent;
    QRgb fore;
};

class GaugeText : public testing::TestWithParam<TextCase> {};

// Compares every pixel of the gauge with the picture the rules give, so glyphs are black
// on white, the complement of the bar on the bar, and split where the bar's edge
// crosses them.
TEST_P(GaugeText, EveryPixelFollowsTheComplementRule) {
    const TextCase c = GetParam();
    GaugePicture composer;
    const QImage& picture = composer.Compose(QSize(Width, Height), c.percent, c.fore, White, WindowFont());
    look_test::SaveForViewing(picture, QStringLiteral("gauge_%1").arg(c.name));
    const QImage glyphs = GlyphMask(c.percent, Width, Height);
    const int first_bar_row = Height + 1 - GaugePicture::BarReach(c.percent, Height);

    int glyph_pixels = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const QRgb want = Expected(glyphs, x, y, first_bar_row, c.fore, White);
            ASSERT_EQ(At(picture, x, y), want) << c.name << " at (" << x << ", " << y << "): got "
                                               << Rgb(At(picture, x, y)) << ", want " << Rgb(want);
            glyph_pixels += At(glyphs, x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(glyph_pixels, 20) << "the text is drawn";
}

INSTANTIATE_TEST_SUITE_P(WindowGauge, GaugeText,
                         testing::Values(TextCase{"zero", 0, Red}, TextCase{"red25", 25, Red},
                                         TextCase{"green50_split", 50, Green},
                                         TextCase{"blue52_split", 52, Blue},
                                         TextCase{"red100_on_bar", 100, Red}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GaugeText, LiesInTheMiddleRowsOfTheWindowGauge) {
    GaugePicture composer;
    const QImage& picture = composer.Compose(QSize(Width, Height), 0, Red, White, WindowFont());
    int top = Height, bottom = -1, left = Width, right = -1;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (At(picture, x, y) != qRgb(0, 0, 0))
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // The line occupies rows 112 to 124; the ink lies within it.
    EXPECT_GE(top, 112);
    EXPECT_LE(bottom, 124);
    // Centred: as much room at the left as at the right, give or take the glyphs' bearings.
    EXPECT_NEAR(left, Width - 1 - right, 2);
}

TEST(GaugeText, ColoursOverEachBarAreTheComplements) {
    EXPECT_EQ(Complement(Red), qRgb(0, 255, 255));
    EXPECT_EQ(Complement(Green), qRgb(255, 127, 255));
    EXPECT_EQ(Complement(Blue), qRgb(255, 255, 0));
    GaugePicture composer;
    const QImage& picture = composer.Compose(QSize(Width, Height), 100, Green, White, WindowFont());
    bool seen = false;
    for (int y = 112; y <= 124; ++y)
        for (int x = 0; x < Width; ++x)
            seen = seen || At(picture, x, y) == qRgb(255, 127, 255);
    EXPECT_TRUE(seen);
}

TEST(GaugePictureSize, WithoutAreaIsNullAndTooLargeIsAnError) {
    GaugePicture composer;
    EXPECT_TRUE(composer.Compose(QSize(0, 236), 50, Red, White, WindowFont()).isNull());
    try {
        composer.Compose(QSize(100'000'000, 1), 50, Red, White, WindowFont());
        FAIL() << "an impossible picture is an error";
    } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message(), "Out of system resources");
    }
    // The next composition starts afresh.
    EXPECT_EQ(composer.Compose(QSize(Width, Height), 100, Red, White, WindowFont()).size(),
              QSize(Width, Height));
}

} // namespace

namespace {

TEST(GaugePictureLook, HorizontalBarGrowsFromTheLeftAndBorderIsDrawnLast) {
    GaugePicture composer;
    GaugePicture::Look look{Red, White, GaugePicture::Bar::Horizontal, false, true};
    const QImage& picture = composer.Compose(QSize(101, 5), 50, look, WindowFont());
    // F = ⌊50 × 102 / 100⌋ = 51: columns 0 to 49, under the border.
    EXPECT_EQ(At(picture, 0, 2), qRgb(0, 0, 0));
    EXPECT_EQ(At(picture, 1, 2), Red);
    EXPECT_EQ(At(picture, 49, 2), Red);
    EXPECT_EQ(At(picture, 50, 2), White);
    EXPECT_EQ(At(picture, 100, 2), qRgb(0, 0, 0));
    EXPECT_EQ(At(picture, 50, 0), qRgb(0, 0, 0));
}

} // namespace

namespace {

// A gauge is redrawn on every refresh, mostly with unchanged values: the picture is then
// given again as it stands, and drawn anew as soon as anything it shows changes.
TEST(GaugePictureReuse, SameValuesGiveThePictureAgainAndAnyChangeDrawsItAnew) {
    struct Change {
        const char* what;
        QSize size;
        int percent;
        GaugePicture::Look look;
        QFont font;
    };
    const GaugePicture::Look red{Red, White};
    const Change changes[] = {
        {"percentage", QSize(Width, Height), 26, red, WindowFont()},
        {"bar colour", QSize(Width, Height), 25, GaugePicture::Look{Blue, White}, WindowFont()},
        {"back colour", QSize(Width, Height), 25, GaugePicture::Look{Red, Green}, WindowFont()},
        {"text shown", QSize(Width, Height), 25,
         GaugePicture::Look{Red, White, GaugePicture::Bar::Vertical, false}, WindowFont()},
        {"font", QSize(Width, Height), 25, red, forms::FontFace::Make(14, true)},
        {"size", QSize(Width, Height + 1), 25, red, WindowFont()},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        GaugePicture composer;
        const qint64 first = composer.Compose(QSize(Width, Height), 25, red, WindowFont()).cacheKey();
        EXPECT_EQ(composer.Compose(QSize(Width, Height), 25, red, WindowFont()).cacheKey(), first);

        const QImage& changed = composer.Compose(change.size, change.percent, change.look, change.font);
        EXPECT_NE(changed.cacheKey(), first);
        GaugePicture fresh;
        EXPECT_EQ(changed, fresh.Compose(change.size, change.percent, change.look, change.font));
    }
}

// The text of a percentage shown before is drawn from what was kept of it: going back to
// it, in another size or after a change of font, gives what a new gauge gives.
TEST(GaugePictureReuse, AKeptTextIsTheTextDrawnAnew) {
    struct Step {
        QSize size;
        int percent;
        QFont font;
    };
    const Step steps[] = {
        {QSize(Width, Height), 7, WindowFont()},
        {QSize(Width, Height), 100, WindowFont()},
        {QSize(Width, Height), 7, WindowFont()},
        {QSize(20, 9), 100, WindowFont()},
        {QSize(Width, Height), 7, forms::FontFace::Make(14, true)},
        {QSize(Width, Height), 100, forms::FontFace::Make(14, true)},
        {QSize(Width, Height), 7, WindowFont()},
    };
    GaugePicture kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.percent);
        const QImage& picture = kept.Compose(step.size, step.percent, Red, White, step.font);
        EXPECT_EQ(picture, GaugePicture().Compose(step.size, step.percent, Red, White, step.font));
    }
}

} // namespace

namespace {

// The gauge drawn straight onto a screen of `scale` times its pixels: background and bar
// at the gauge's own layout, and the text drawn in the screen's pixels as the complement
// of what lies beneath it.
QImage GaugeDrawnAt(qreal scale, int percent, QRgb fore) {
    QImage image(QSize(Width, Height) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.fillRect(0, 0, Width, Height, QColor(White));
    if (const int reach = GaugePicture::BarReach(percent, Height); reach > 1)
        painter.fillRect(0, Height + 1 - reach, Width, reach - 1, QColor(fore));
    const QFont font = WindowFont();
    const QFontMetrics metrics(font);
    const QString text = QString::number(percent) + u'%';
    painter.setFont(font);
    painter.setPen(Qt::white);
    // White drawn by exclusive or is the complement of what lies beneath.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawText((Width + 1 - metrics.horizontalAdvance(text)) / 2,
                     (Height + 1 - metrics.height()) / 2 + metrics.ascent(), text);
    return image;
}

struct ScaleCase {
    qreal scale;
    int percent;
    QRgb fore;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.percent << "% at " << c.scale;
}

class GaugeAtScale : public testing::TestWithParam<ScaleCase> {};

// On a screen of two or three times the pixels, the gauge's picture is a drawing at that
// scale, its text as sharp as at scale 1; scale 1 shows the reference drawing is the rule.
TEST_P(GaugeAtScale, IsTheDrawingAtThatScale) {
    const ScaleCase c = GetParam();
    GaugePicture picture;
    const QImage& composed = picture.Compose(QSize(Width, Height), c.percent, QColor(c.fore), QColor(White),
                                             WindowFont(), c.scale);
    EXPECT_EQ(composed.devicePixelRatio(), c.scale);
    EXPECT_EQ(composed, GaugeDrawnAt(c.scale, c.percent, c.fore));
}

INSTANTIATE_TEST_SUITE_P(Scales, GaugeAtScale,
                         testing::Values(ScaleCase{1, 25, Red}, ScaleCase{2, 0, Red}, ScaleCase{2, 25, Red},
                                         ScaleCase{2, 50, Green}, ScaleCase{2, 99, Blue},
                                         ScaleCase{2, 100, Blue}, ScaleCase{3, 47, Green}));

} // namespace
