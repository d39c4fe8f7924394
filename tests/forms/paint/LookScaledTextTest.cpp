// Text laid out at scale 1 and drawn at a screen's scale: as large as the scale in every
// face the window uses, in whole pixels, a face of bitmaps from its own strike of that
// size, else in its stand-in at the screen's pixels.
#include "LookWindow.h"
#include "paint/ScaledText.h"
#include "platform/FontFace.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using forms::FontFace;
using forms::ScaledText;

namespace {

const QString DesignFamily = QString::fromLatin1(FontFace::DesignFamily);

bool DesignFaceLoaded() {
    return QFontDatabase::families().contains(DesignFamily);
}

const QSize Area(180, 20);

// How a laid-out line is drawn: by ScaledText, else as Qt draws it.
enum class By { ScaledText, Qt };

// `text` in `font` on white at `scale`, laid out at scale 1 with its line's top-left at
// (3, 2), as a label draws it.
QImage Drawn(const QString& text, const QFont& font, qreal scale, By by = By::ScaledText) {
    QImage image(QSize(qRound(Area.width() * scale), qRound(Area.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        if (by == By::ScaledText)
            ScaledText::Draw(painter, layout, QPointF(3, 2));
        else
            layout.draw(&painter, QPointF(3, 2));
    }
    image.setDevicePixelRatio(1);
    return image;
}

struct FaceCase {
    const char* name;
    int character_height;
    bool bold;
    bool design; // in the design's face, else in the pinned fallback
};

void PrintTo(const FaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ScaledTextFaces : public testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override {
        if (GetParam().design && !DesignFaceLoaded())
            GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    }
    QFont Font() const {
        const FaceCase& c = GetParam();
        return c.design ? FontFace::Make(c.character_height, c.bold, DesignFamily)
                        : FontFace::Make(c.character_height, c.bold);
    }
};

// At 1.25 and 1.5 the design's face has strikes of the scaled size (16 and 20 pixels per
// em for its 13), at 1.75, 2 and 3 none: either way of drawing gives glyphs as large as
// the scale, in whole pixels only.
TEST_P(ScaledTextFaces, EveryTextIsAsLargeAsTheScaleInWholePixels) {
    const QFont font = Font();
    for (const char* text : {"Örnek No : 1", "100%", "Vorn2002 [DataBase Grafiği]", "-2147483648"}) {
        const QString line = QString::fromUtf8(text);
        const QImage once = Drawn(line, font, 1);
        for (const qreal scale : {1.25, 1.5, 1.75, 2.0, 3.0}) {
            const QImage drawn = Drawn(line, font, scale);
            if (const auto fault = look_test::TextSizeFault(text, drawn, QPoint(0, 0), once,
                                                            QRect(QPoint(0, 0), Area), scale))
                ADD_FAILURE() << *fault;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb pixel = drawn.pixel(x, y);
                    ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255))
                        << text << " at " << scale << ": a smoothed pixel at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowFonts, ScaledTextFaces,
                         testing::Values(FaceCase{"DesignWindowFont", 11, false, true},
                                         FaceCase{"FallbackWindowFont", 11, false, false},
                                         FaceCase{"FallbackCountFont", 13, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The design's face where it has no strike of the scaled size (at 2 and 3): drawn at the
// screen's pixels, its strokes' edges within the blocks that its strike of scale 1
// enlarged would fill whole.
TEST(ScaledText, AFaceOfBitmapsWithoutAStrikeOfTheScaledSizeIsDrawnAtTheScreensPixels) {
    if (!DesignFaceLoaded())
        GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    const QFont font = FontFace::Make(11, false, DesignFamily);
    for (const char* text : {"Vorn2002 [DataBase Grafiği]", "Örnek No : 1", "100%"}) {
        const QString line = QString::fromUtf8(text);
        const QImage once = Drawn(line, font, 1);
        for (const int scale : {2, 3}) {
            const QImage drawn = Drawn(line, font, scale);
            int finer = 0;
            for (int y = 0; y < once.height(); ++y) {
                for (int x = 0; x < once.width(); ++x) {
                    const QRgb first = drawn.pixel(scale * x, scale * y);
                    bool uniform = true;
                    for (int d = 1; d < scale * scale && uniform; ++d)
                        uniform = drawn.pixel(scale * x + d % scale, scale * y + d / scale) == first;
                    finer += uniform ? 0 : 1;
                }
            }
            EXPECT_GE(finer, 10) << text << " at " << scale << ": its strike of scale 1 enlarged";
        }
    }
}

// Where the design's face has a strike of the scaled size, each glyph is that strike's
// bitmap: at 1.5 its 20 pixels per em stand for 13 × 1.5.
TEST(ScaledText, AFaceOfBitmapsIsDrawnFromItsStrikeOfTheScaledSize) {
    if (!DesignFaceLoaded())
        GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    const QFont font = FontFace::Make(11, false, DesignFamily);
    QRawFont strike = QRawFont::fromFont(font);
    strike.setPixelSize(20);
    for (const char16_t c : u"Ög%1W") {
        if (c == 0)
            break;
        const QString text(QChar{c});
        const QImage drawn = Drawn(text, font, 1.5);
        const QRect ink = look_test::TextInk(drawn, drawn.rect());
        // The glyph's bitmap, its pixels covered where the alpha map is opaque.
        QImage bitmap =
            strike.alphaMapForGlyph(strike.glyphIndexesForString(text).at(0), QRawFont::PixelAntialiasing)
                .convertToFormat(QImage::Format_Grayscale8);
        QImage mask(bitmap.size() + QSize(2, 2), QImage::Format_RGB32);
        mask.fill(Qt::white);
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                if (qGray(bitmap.pixel(x, y)) >= 128)
                    mask.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
            }
        }
        const QRect covered = look_test::TextInk(mask, mask.rect());
        ASSERT_EQ(ink.size(), covered.size()) << QString(text).toStdString();
        for (int y = 0; y < ink.height(); ++y) {
            for (int x = 0; x < ink.width(); ++x) {
                const bool inked = drawn.pixel(ink.left() + x, ink.top() + y) == qRgb(0, 0, 0);
                const bool set = mask.pixel(covered.left() + x, covered.top() + y) == qRgb(0, 0, 0);
                ASSERT_EQ(inked, set) << QString(text).toStdString() << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// At scale 1 the design's face is drawn as Qt draws it, the design's own pixels.
TEST(ScaledText, AtScaleOneAFaceOfBitmapsIsDrawnAsQtDrawsIt) {
    if (!DesignFaceLoaded())
        GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    const QFont font = FontFace::Make(11, false, DesignFamily);
    for (const char* text : {"Vorn2002 [DataBase Grafiği]", "Örnek No : 1", "100%"}) {
        const QString line = QString::fromUtf8(text);
        EXPECT_EQ(Drawn(line, font, 1), Drawn(line, font, 1, By::Qt)) << text;
    }
}

// A face of outlines is left to Qt, which draws it at any scale.
TEST(ScaledText, AFaceOfOutlinesIsDrawnAsQtDrawsIt) {
    for (const QFont& font : {FontFace::Make(11, false), FontFace::Make(13, true)}) {
        for (const qreal scale : {1.0, 1.5, 2.0, 3.0}) {
            const QString text = QStringLiteral("Örnek No : 1");
            EXPECT_EQ(Drawn(text, font, scale), Drawn(text, font, scale, By::Qt))
                << font.toString().toStdString() << " at " << scale;
        }
    }
}

// The design's face has strikes of 13, 16 and 20 pixels per em (its character heights 11,
// 13 and 16), though Qt's font database offers its first only; a face of outlines has none.
TEST(ScaledText, FindsTheStrikesOfAFaceOfBitmaps) {
    EXPECT_TRUE(ScaledText::Strikes(QRawFont::fromFont(FontFace::Make(11, false))).empty());
    if (!DesignFaceLoaded())
        GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    EXPECT_EQ(ScaledText::Strikes(QRawFont::fromFont(FontFace::Make(11, false, DesignFamily))),
              (std::vector<int>{13, 16, 20}));
}

} // namespace
