#include "GaugePicture.h"

#include "Exception.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdint>

namespace forms {

namespace {

// The picture's buffers are the one thing a redraw can fail to get.
void EnsureImage(QImage& image, QSize size, QImage::Format format) {
    if (image.size() == size && image.format() == format)
        return;
    image = QImage(size, format);
    if (image.isNull())
        throw Exception("Out of system resources");
}

// Division rounded towards minus infinity, for a text wider or taller than its gauge.
int FloorHalf(int value) {
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

} // namespace

int GaugePicture::BarReach(int percent, int extent) {
    const std::int64_t reach = std::int64_t(percent) * (std::int64_t(extent) + 1) / 100;
    return reach >= std::int64_t(extent) + 1 ? extent : int(reach);
}

QString GaugePicture::PercentText(int percent) {
    return QString::number(percent) + u'%';
}

const QImage& GaugePicture::Compose(QSize size, int percent, const Look& look, const QFont& font) {
    if (size.isEmpty()) {
        composed_ = false;
        picture_ = QImage();
        return picture_;
    }
    if (composed_ && picture_.size() == size && percent == percent_ && look == look_ && font == font_)
        return picture_;
    // Until this composition completes the picture shows nothing that can be given again.
    composed_ = false;
    EnsureImage(picture_, size, QImage::Format_RGB32);
    picture_.fill(look.back);

    const int w = size.width();
    const int h = size.height();
    QPainter painter(&picture_);
    if (look.bar == Bar::Vertical) {
        if (const int reach = BarReach(percent, h); reach > 1)
            painter.fillRect(0, h + 1 - reach, w, reach - 1, look.fore);
    } else if (look.bar == Bar::Horizontal) {
        if (const int reach = BarReach(percent, w); reach > 1)
            painter.fillRect(0, 0, reach - 1, h, look.fore);
    }
    painter.end();
    if (look.show_text)
        ComplementGlyphs(PercentText(percent), font);
    if (look.border) {
        painter.begin(&picture_);
        painter.fillRect(0, 0, w, 1, Qt::black);
        painter.fillRect(0, h - 1, w, 1, Qt::black);
        painter.fillRect(0, 0, 1, h, Qt::black);
        painter.fillRect(w - 1, 0, 1, h, Qt::black);
    }
    percent_ = percent;
    look_ = look;
    font_ = font;
    composed_ = true;
    return picture_;
}

// The text is drawn as a mask of whole pixels; each pixel the mask covers turns into the
// complement of what lies beneath it, so the text reads on the background and on the bar
// alike, and splits where the bar's edge crosses it.
void GaugePicture::ComplementGlyphs(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const int text_width = metrics.horizontalAdvance(text);
    const int line_height = metrics.height();
    if (text_width <= 0 || line_height <= 0)
        return;
    const int left = FloorHalf(picture_.width() + 1 - text_width);
    const int top = FloorHalf(picture_.height() + 1 - line_height);

    // Glyphs may reach a little past their advance; the margin keeps those pixels.
    const int margin = line_height;
    EnsureImage(mask_, QSize(text_width + 2 * margin, line_height), QImage::Format_ARGB32_Premultiplied);
    mask_.fill(Qt::transparent);
    {
        QPainter painter(&mask_);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(margin, metrics.ascent(), text);
    }

    for (int y = 0; y < line_height; ++y) {
        const int row = top + y;
        if (row < 0 || row >= picture_.height())
            continue;
        const auto* coverage = reinterpret_cast<const QRgb*>(mask_.constScanLine(y));
        auto* pixels = reinterpret_cast<QRgb*>(picture_.scanLine(row));
        for (int x = 0; x < mask_.width(); ++x) {
            const int column = left - margin + x;
            if (column < 0 || column >= picture_.width() || qAlpha(coverage[x]) < 128)
                continue;
            pixels[column] = 0xff000000u | (~pixels[column] & 0x00ffffffu);
        }
    }
}

} // namespace forms
