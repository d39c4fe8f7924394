#include "LookWindow.h"
#include "paint/LabelPicture.h"
#include "paint/NumberGlyphs.h"
#include "paint/ScaledText.h"
#include "platform/FontFace.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using forms::LabelPicture;

namespace {

const QSize Size(41, 13);

LabelPicture::Look CountLook() {
    LabelPicture::Look look;
    look.font = forms::FontFace::Make(13, true);
    look.pen = QColor(Qt::black);
    return look;
}

// The label as it was drawn straight onto the window: the text at the top, placed by
// its alignment, over whatever lies beneath.
QImage DrawnDirectly(const std::string& caption, const LabelPicture::Look& look, const QImage& beneath) {
    QImage image = beneath;
    QPainter painter(&image);
    if (look.back.isValid())
        painter.fillRect(image.rect(), look.back);
    const QFontMetrics metrics(look.font);
    const QString text = QString::fromStdString(caption);
    const int free = image.width() - metrics.horizontalAdvance(text);
    int x = 0;
    if (look.align == LabelPicture::Align::Center)
        x = free >= 0 ? free / 2 : -((-free + 1) / 2);
    else if (look.align == LabelPicture::Align::Right)
        x = free;
    painter.setFont(look.font);
    painter.setPen(look.pen);
    painter.drawText(x, metrics.ascent(), text);
    return image;
}

QImage Over(const QImage& picture, const QImage& beneath) {
    QImage image = beneath;
    QPainter(&image).drawImage(0, 0, picture);
    return image;
}

QImage Beneath() {
    QImage image(Size, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 0));
    QPainter(&image).fillRect(0, 6, Size.width(), 7, Qt::white);
    return image;
}

struct PictureCase {
    const char* name;
    std::string caption;
    std::function<void(LabelPicture::Look&)> change;
};

// The kept picture over what lies beneath gives the very pixels that drawing the text
// there gives, for a transparent or filled label, each alignment, and text wider than
// the label.
TEST(LookLabelPicture, ShowsWhatDrawingTheTextDirectlyShows) {
    const PictureCase cases[] = {
        {"transparent, left", "1234", [](LabelPicture::Look&) {}},
        {"centred", "1234", [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Center; }},
        {"right", "7", [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Right; }},
        {"centred and too wide", "2147483647",
         [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Center; }},
        {"filled", "-1", [](LabelPicture::Look& l) { l.back = QColor(192, 192, 192); }},
        {"regular face", "Örnek No : 1",
         [](LabelPicture::Look& l) { l.font = forms::FontFace::Make(11, false); }},
    };
    for (const PictureCase& c : cases) {
        LabelPicture::Look look = CountLook();
        c.change(look);
        LabelPicture picture;
        EXPECT_EQ(Over(picture.Compose(c.caption, Size, look), Beneath()),
                  DrawnDirectly(c.caption, look, Beneath()))
            << c.name;
    }
}

// The same values give the kept picture again; any changed value gives the picture a
// fresh composition gives.
TEST(LookLabelPicture, IsKeptOnlyWhileNothingItShowsChanges) {
    LabelPicture kept;
    const qint64 first = kept.Compose("12", Size, CountLook()).cacheKey();
    EXPECT_EQ(kept.Compose("12", Size, CountLook()).cacheKey(), first);

    const PictureCase changes[] = {
        {"caption", "13", [](LabelPicture::Look&) {}},
        {"pen", "12", [](LabelPicture::Look& l) { l.pen = QColor(Qt::red); }},
        {"back", "12", [](LabelPicture::Look& l) { l.back = QColor(Qt::yellow); }},
        {"alignment", "12", [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Right; }},
        {"font", "12", [](LabelPicture::Look& l) { l.font = forms::FontFace::Make(11, false); }},
    };
    for (const PictureCase& c : changes) {
        LabelPicture::Look look = CountLook();
        c.change(look);
        EXPECT_EQ(kept.Compose(c.caption, Size, look), LabelPicture().Compose(c.caption, Size, look))
            << c.name;
        kept.Compose("12", Size, CountLook());
    }
    EXPECT_EQ(kept.Compose("12", QSize(30, 13), CountLook()).size(), QSize(30, 13));
    EXPECT_TRUE(kept.Compose("12", QSize(0, 13), CountLook()).isNull());
}

// The picture as the label composed it by laying its text out and drawing the line,
// whatever the text: the composition every kept glyph must reproduce, at `scale` the line
// laid out in the label's pixels and drawn in the screen's.
QImage ComposedByLayout(const std::string& caption, QSize size, const LabelPicture::Look& look,
                        qreal scale = 1) {
    QImage image(scale == 1 ? size : QSize(qRound(size.width() * scale), qRound(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(look.back.isValid() ? look.back : QColor(Qt::transparent));
    const QFontMetrics metrics(look.font);
    QTextLayout layout(QString::fromStdString(caption), look.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int free = size.width() - qRound(line.horizontalAdvance());
    int x = 0;
    if (look.align == LabelPicture::Align::Center)
        x = free >= 0 ? free / 2 : -((-free + 1) / 2);
    else if (look.align == LabelPicture::Align::Right)
        x = free;
    QPainter painter(&image);
    painter.setPen(look.pen);
    forms::ScaledText::Draw(painter, layout, QPointF(x, metrics.ascent() - line.ascent()));
    return image;
}

// The fonts a window may draw its labels in: the design's face (its own strike where
// fonts-wine is loaded, else its stand-in) and the installed sans-serif faces, at the
// design's heights and around them, regular and bold.
std::vector<QFont> WindowFonts() {
    std::vector<QString> families{forms::FontFace::Family(),
                                  QString::fromLatin1(forms::FontFace::DesignFamily)};
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "FreeSans"}) {
        if (QFontDatabase::families().contains(QString::fromLatin1(family)))
            families.emplace_back(QString::fromLatin1(family));
    }
    std::vector<QFont> fonts;
    for (const QString& family : families) {
        for (const int height : {8, 11, 13, 16}) {
            for (const bool bold : {false, true})
                fonts.push_back(forms::FontFace::Make(height, bold, family));
        }
    }
    return fonts;
}

// Counts of every magnitude and sign, now and then a text that is no number.
std::string RandomCaption(std::mt19937& random) {
    const std::string others[] = {"", "12a", "1 234", "-", "--1", "Örnek No : 1", "0x1F", "+5"};
    if (random() % 10 == 0)
        return others[random() % std::size(others)];
    const int digits = 1 + static_cast<int>(random() % 10);
    long long count = 0;
    for (int i = 0; i < digits; ++i)
        count = count * 10 + static_cast<long long>(random() % 10);
    return std::to_string(random() % 8 == 0 ? -count : count);
}

LabelPicture::Look RandomLook(std::mt19937& random, const QFont& font) {
    LabelPicture::Look look;
    look.font = font;
    const LabelPicture::Align aligns[] = {LabelPicture::Align::Left, LabelPicture::Align::Center,
                                          LabelPicture::Align::Right};
    look.align = aligns[random() % 3];
    const auto channel = [&random] { return static_cast<int>(random() % 256); };
    look.pen = random() % 2 == 0 ? QColor(Qt::black) : QColor(channel(), channel(), channel());
    if (random() % 12 == 0)
        look.pen.setAlpha(channel());
    if (random() % 3 == 0)
        look.back = QColor(channel(), channel(), channel());
    return look;
}

// Every picture, composed afresh or by a label whose count keeps changing, has the very
// pixels the laid-out line gives: random counts, sizes, alignments and colours in each of
// the window's fonts, with and without the design's own face, at scale 1 and on screens of
// 1.5, 2 and 3 times the pixels (where kept glyphs stand in at the whole scales).
TEST(LookLabelPicture, KeptGlyphsGiveThePixelsOfTheLaidOutText) {
    std::mt19937 random(20261231);
    for (const qreal scale : {1.0, 1.5, 2.0, 3.0}) {
        for (const QFont& font : WindowFonts()) {
            LabelPicture label;
            for (int i = 0; i < 150; ++i) {
                const std::string caption = RandomCaption(random);
                const QSize size(1 + static_cast<int>(random() % 90), 1 + static_cast<int>(random() % 24));
                const LabelPicture::Look look = RandomLook(random, font);
                const QImage expected = ComposedByLayout(caption, size, look, scale);
                ASSERT_EQ(label.Compose(caption, size, look, scale), expected)
                    << font.toString().toStdString() << " \"" << caption << "\" " << size.width() << "x"
                    << size.height() << " at " << scale;
                ASSERT_EQ(LabelPicture().Compose(caption, size, look, scale), expected)
                    << font.toString().toStdString() << " at " << scale;
            }
        }
    }
}

// The count labels' numbers are copied from kept glyphs in the count font and in the
// design's own strike, rather than laid out again on every change.
TEST(LookLabelPicture, KeepsTheGlyphsOfNumbersInTheWindowsFonts) {
    std::vector<QFont> fonts{CountLook().font, forms::FontFace::Make(11, false)};
    if (QFontDatabase::families().contains(QString::fromLatin1(forms::FontFace::DesignFamily)))
        fonts.push_back(forms::FontFace::Make(11, false, QString::fromLatin1(forms::FontFace::DesignFamily)));
    for (const QFont& font : fonts) {
        const forms::NumberGlyphs& kept = *forms::NumberGlyphs::For(font);
        for (const QChar c : QStringLiteral("0123456789-"))
            EXPECT_NE(kept.Find(c), nullptr)
                << font.toString().toStdString() << " " << QString(c).toStdString();
        EXPECT_EQ(kept.Find(QChar(u'a')), nullptr);
        EXPECT_EQ(kept.Find(QChar(u'+')), nullptr);
    }
    QFont smooth = CountLook().font;
    smooth.setStyleStrategy(QFont::PreferAntialias);
    EXPECT_EQ(forms::NumberGlyphs::For(smooth)->Find(QChar(u'0')), nullptr);
}

// On a screen of twice or three times the pixels the kept glyphs are as large as the
// scale, in the design's face of bitmaps as in the faces of outlines: a count is as wide
// and as high as the scale's times its size at scale 1.
TEST(LookLabelPicture, KeptGlyphsAreAsLargeAsTheScale) {
    std::vector<QFont> fonts{CountLook().font, forms::FontFace::Make(11, false)};
    if (QFontDatabase::families().contains(QString::fromLatin1(forms::FontFace::DesignFamily)))
        fonts.push_back(forms::FontFace::Make(11, false, QString::fromLatin1(forms::FontFace::DesignFamily)));
    const std::string count = "-1234567890";
    const QSize size(90, 16);
    for (const QFont& font : fonts) {
        LabelPicture::Look look;
        look.font = font;
        look.pen = QColor(Qt::black);
        look.back = QColor(Qt::white);
        const QImage once = LabelPicture().Compose(count, size, look);
        for (const int scale : {2, 3}) {
            EXPECT_NE(forms::NumberGlyphs::For(font, scale)->Find(QChar(u'7')), nullptr);
            QImage composed = LabelPicture().Compose(count, size, look, scale);
            composed.setDevicePixelRatio(1);
            if (const auto fault =
                    look_test::TextSizeFault(font.family().toStdString(), composed, QPoint(0, 0), once,
                                             QRect(QPoint(0, 0), size), scale))
                ADD_FAILURE() << *fault;
        }
    }
}

} // namespace

namespace {

// The label drawn straight onto a screen of `scale` times the window's pixels: the same
// layout, the text drawn in the screen's pixels.
QImage DrawnDirectlyAt(qreal scale, const std::string& caption, const LabelPicture::Look& look) {
    QImage image(Size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0, 128, 0));
    QPainter painter(&image);
    painter.fillRect(0, 6, Size.width(), 7, Qt::white);
    if (look.back.isValid())
        painter.fillRect(QRect(QPoint(0, 0), Size), look.back);
    const QFontMetrics metrics(look.font);
    const QString text = QString::fromStdString(caption);
    const int free = Size.width() - metrics.horizontalAdvance(text);
    const int x = look.align == LabelPicture::Align::Center ? (free >= 0 ? free / 2 : -((-free + 1) / 2)) : 0;
    painter.setFont(look.font);
    painter.setPen(look.pen);
    painter.drawText(x, metrics.ascent(), text);
    return image;
}

// On a screen of two or three times the pixels, the label's picture is the drawing of its
// text at that scale, numbers copied from their kept glyphs and other text laid out alike;
// not the picture of scale 1 enlarged.
TEST(LookLabelPicture, AtEveryScaleShowsWhatDrawingAtThatScaleShows) {
    const PictureCase cases[] = {
        {"centred", "1234", [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Center; }},
        {"centred and too wide", "2147483647",
         [](LabelPicture::Look& l) { l.align = LabelPicture::Align::Center; }},
        {"filled", "-1", [](LabelPicture::Look& l) { l.back = QColor(192, 192, 192); }},
        {"regular face", "Örnek No : 1",
         [](LabelPicture::Look& l) { l.font = forms::FontFace::Make(11, false); }},
    };
    for (const qreal scale : {1.0, 2.0, 3.0}) {
        for (const PictureCase& c : cases) {
            LabelPicture::Look look = CountLook();
            c.change(look);
            LabelPicture picture;
            const QImage& composed = picture.Compose(c.caption, Size, look, scale);
            EXPECT_EQ(composed.size(), Size * scale) << c.name << " at " << scale;
            EXPECT_EQ(composed.devicePixelRatio(), scale) << c.name << " at " << scale;
            QImage over(Size * scale, QImage::Format_RGB32);
            over.setDevicePixelRatio(scale);
            over.fill(QColor(0, 128, 0));
            {
                QPainter painter(&over);
                painter.fillRect(0, 6, Size.width(), 7, Qt::white);
                painter.drawImage(0, 0, composed);
            }
            EXPECT_EQ(over, DrawnDirectlyAt(scale, c.caption, look)) << c.name << " at " << scale;
        }
    }
    // The kept glyphs of numbers stand in at twice the pixels too.
    EXPECT_NE(forms::NumberGlyphs::For(CountLook().font, 2)->Find(QChar(u'7')), nullptr);
}

} // namespace
