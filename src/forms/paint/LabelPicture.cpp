#include "LabelPicture.h"

#include "Exception.h"
#include "NumberGlyphs.h"
#include "ScaledText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace forms {

namespace {

// Where the text's line starts, for `free` pixels left beside it (less than none for a
// text wider than the label).
int LineStart(int free, LabelPicture::Align align) {
    if (align == LabelPicture::Align::Center)
        return free >= 0 ? free / 2 : -((-free + 1) / 2);
    return align == LabelPicture::Align::Right ? free : 0;
}

} // namespace

const QImage& LabelPicture::Compose(const std::string& caption, QSize size, const Look& look, qreal scale) {
    const QSize pixels =
        scale == 1 ? size : QSize(qRound(size.width() * scale), qRound(size.height() * scale));
    if (composed_ && caption == caption_ && size == size_ && scale == scale_ && look == look_)
        return picture_;
    composed_ = false;
    if (size.isEmpty() || pixels.isEmpty()) {
        picture_ = QImage();
        return picture_;
    }
    if (picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // The buffer is the one thing a redraw can fail to get.
        if (picture_.isNull())
            throw Exception("Out of system resources");
    }
    // The text is laid out in the label's pixels and drawn in the screen's.
    picture_.setDevicePixelRatio(scale);
    picture_.fill(look.back.isValid() ? look.back : QColor(Qt::transparent));
    if (!DrawKeptGlyphs(caption, size, look, scale))
        DrawLaidOut(QString::fromStdString(caption), size, look);
    caption_ = caption;
    size_ = size;
    scale_ = scale;
    look_ = look;
    composed_ = true;
    return picture_;
}

// A number, which is what a count label nearly always shows and what changes on every
// refresh while the tables grow, is copied from its kept glyphs: the same pixels its
// drawing gives, at a fraction of the cost, and with nothing allocated or measured. Gives
// false, having drawn nothing, where the kept glyphs cannot give exactly those pixels.
// The characters of a number are ASCII, so the caption's bytes are its characters; any
// other byte has no kept glyph.
bool LabelPicture::DrawKeptGlyphs(const std::string& caption, QSize size, const Look& look, qreal scale) {
    if (caption.empty() || look.pen.alpha() != 255)
        return false;
    numbers_ = NumberGlyphs::For(look.font, scale);
    const NumberGlyphs& kept = *numbers_;
    const int factor = qRound(scale);
    int width = 0;
    for (const char c : caption) {
        const NumberGlyphs::Glyph* glyph = kept.Find(QLatin1Char(c));
        if (glyph == nullptr)
            return false;
        width += glyph->advance;
    }
    const QRgb pen = look.pen.rgba();
    const int baseline = kept.Ascent();
    const int w = picture_.width();
    const int h = picture_.height();
    uchar* const bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    int x = LineStart(size.width() - width, look.align) * factor;
    for (const char c : caption) {
        const NumberGlyphs::Glyph& glyph = *kept.Find(QLatin1Char(c));
        for (const QPoint& point : glyph.covered) {
            const int column = x + point.x();
            const int row = baseline + point.y();
            if (column >= 0 && column < w && row >= 0 && row < h)
                reinterpret_cast<QRgb*>(bits + row * stride)[column] = pen;
        }
        x += glyph.advance * factor;
    }
    return true;
}

void LabelPicture::DrawLaidOut(const QString& text, QSize size, const Look& look) {
    // The text is laid out once, for both its width and its drawing.
    const QFontMetrics metrics(look.font);
    QTextLayout layout(text, look.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int x = LineStart(size.width() - qRound(line.horizontalAdvance()), look.align);
    QPainter painter(&picture_);
    painter.setPen(look.pen);
    // The line's baseline lies at its own ascent; the label's lies at the font's.
    ScaledText::Draw(painter, layout, QPointF(x, metrics.ascent() - line.ascent()));
}

} // namespace forms
