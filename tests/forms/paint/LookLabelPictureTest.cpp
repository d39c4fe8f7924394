#include "platform/FontFace.h"
#include "paint/LabelPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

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

} // namespace
