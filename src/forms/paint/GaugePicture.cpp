#include "GaugePicture.h"

#include "Exception.h"
#include "FontCache.h"
#include "ScaledText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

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

// A position in the gauge's own pixels as a position in the picture's, at `scale`.
int Device(int value, qreal scale) {
    return scale == 1 ? value : qRound(value * scale);
}

} // namespace

int GaugePicture::BarReach(int percent, int extent) {
    const std::int64_t reach = std::int64_t(percent) * (std::int64_t(extent) + 1) / 100;
    return reach >= std::int64_t(extent) + 1 ? extent : int(reach);
}

QString GaugePicture::PercentText(int percent) {
    return QString::number(percent) + u'%';
}

const QImage& GaugePicture::Compose(QSize size, int percent, const Look& look, const QFont& font,
                                    qreal scale) {
    if (size.isEmpty() || !(scale > 0)) {
        composed_ = false;
        picture_ = QImage();
        return picture_;
    }
    const QSize pixels(Device(size.width(), scale), Device(size.height(), scale));
    if (composed_ && picture_.size() == pixels && scale == scale_ && percent == percent_ && look == look_ &&
        font == font_)
        return picture_;
    // Until this composition completes the picture shows nothing that can be given again.
    composed_ = false;
    EnsureImage(picture_, pixels, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(scale);

    // The layout is the gauge's, in its own pixels; each of its edges then falls on the
    // screen's pixel nearest to it, so that the picture at any scale is the same picture.
    const int w = size.width();
    const int h = size.height();
    QRect bar;
    if (look.bar == Bar::Vertical) {
        if (const int reach = BarReach(percent, h); reach > 1)
            bar = QRect(0, h + 1 - reach, w, reach - 1);
    } else if (look.bar == Bar::Horizontal) {
        if (const int reach = BarReach(percent, w); reach > 1)
            bar = QRect(0, 0, reach - 1, h);
    }
    const int bar_left = Device(bar.left(), scale);
    const int bar_right = Device(bar.right() + 1, scale);
    const int bar_top = bar.isEmpty() ? pixels.height() : Device(bar.top(), scale);
    const int bar_bottom = bar.isEmpty() ? pixels.height() : Device(bar.bottom() + 1, scale);
    const QRgb back = look.back.rgb();
    const QRgb fore = look.fore.rgb();
    const int pw = pixels.width();
    const int ph = pixels.height();
    // Written straight into the pixels, with no painter to set up: a gauge is composed
    // anew on every change of its percentage, up to twice a refresh.
    uchar* const bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    const auto row_at = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    // A row of the background and a row across the bar are filled once, each where it
    // first comes, and copied to the other rows of their kind.
    const QRgb* back_row = nullptr;
    const QRgb* bar_row = nullptr;
    for (int y = 0; y < ph; ++y) {
        QRgb* const row = row_at(y);
        const bool across_bar = y >= bar_top && y < bar_bottom;
        const QRgb*& model = across_bar ? bar_row : back_row;
        if (model) {
            std::memcpy(row, model, sizeof(QRgb) * std::size_t(pw));
            continue;
        }
        std::fill(row, row + pw, back);
        if (across_bar)
            std::fill(row + bar_left, row + bar_right, fore);
        model = row;
    }
    if (look.show_text)
        ComplementGlyphs(GlyphsFor(percent, font, scale), size, scale);
    if (look.border) {
        // The outermost pixels, over the bar and the text alike.
        const QRgb black = qRgb(0, 0, 0);
        const int line = std::max(1, Device(1, scale));
        for (int y = 0; y < ph; ++y) {
            QRgb* const row = row_at(y);
            if (y < line || y >= ph - line) {
                std::fill(row, row + pw, black);
                continue;
            }
            std::fill(row, row + std::min(line, pw), black);
            std::fill(row + std::max(0, pw - line), row + pw, black);
        }
    }
    percent_ = percent;
    look_ = look;
    font_ = font;
    scale_ = scale;
    composed_ = true;
    return picture_;
}

class GaugePicture::PercentGlyphs {
public:
    explicit PercentGlyphs(const FontAtScale& font) : font_(font.font), scale_(font.scale) {}

    // Drawn once for each percentage from 0 to 100; any other is drawn each time asked,
    // so that what is kept stays bounded whatever a caller asks for.
    const Glyphs& Of(int percent) {
        if (percent < 0 || percent > 100) {
            other_ = Draw(percent);
            return other_;
        }
        if (const auto found = drawn_.find(percent); found != drawn_.end())
            return found->second;
        return drawn_.emplace(percent, Draw(percent)).first->second;
    }

private:
    Glyphs Draw(int percent) const {
        const QString text = PercentText(percent);
        const QFontMetrics metrics(font_);
        Glyphs glyphs;
        glyphs.width = metrics.horizontalAdvance(text);
        glyphs.height = metrics.height();
        if (glyphs.width <= 0 || glyphs.height <= 0)
            return glyphs;
        // Glyphs may reach a little past their advance; the margin keeps those pixels. The
        // text is laid out in the gauge's pixels and drawn in the screen's.
        const int margin = glyphs.height;
        const int device_margin = Device(margin, scale_);
        QImage mask(QSize(Device(glyphs.width + 2 * margin, scale_), Device(glyphs.height, scale_)),
                    QImage::Format_ARGB32_Premultiplied);
        if (mask.isNull())
            throw Exception("Out of system resources");
        mask.setDevicePixelRatio(scale_);
        mask.fill(Qt::transparent);
        {
            QTextLayout layout(text, font_);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            QPainter painter(&mask);
            painter.setPen(Qt::black);
            ScaledText::Draw(painter, layout, QPointF(margin, metrics.ascent() - line.ascent()));
        }
        for (int y = 0; y < mask.height(); ++y) {
            const auto* coverage = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                if (qAlpha(coverage[x]) >= 128)
                    glyphs.covered.emplace_back(x - device_margin, y);
            }
        }
        return glyphs;
    }

    QFont font_;
    qreal scale_;
    std::map<int, Glyphs> drawn_;
    Glyphs other_;
};

const GaugePicture::Glyphs& GaugePicture::GlyphsFor(int percent, const QFont& font, qreal scale) {
    // A window draws its gauges in one font at one scale; a few more are kept for windows
    // built again at another scale, moved to another screen or of another design.
    static FontCache<PercentGlyphs, 4> kept;
    const FontAtScale key{font, scale};
    if (!glyphs_ || !(glyphs_font_ == key)) {
        glyphs_ = kept.Get(key, [](const FontAtScale& of) { return std::make_shared<PercentGlyphs>(of); });
        glyphs_font_ = key;
    }
    return glyphs_->Of(percent);
}

// The text is a mask of whole pixels; each pixel the mask covers turns into the
// complement of what lies beneath it, so the text reads on the background and on the bar
// alike, and splits where the bar's edge crosses it.
void GaugePicture::ComplementGlyphs(const Glyphs& glyphs, QSize size, qreal scale) {
    if (glyphs.width <= 0 || glyphs.height <= 0)
        return;
    const int left = Device(FloorHalf(size.width() + 1 - glyphs.width), scale);
    const int top = Device(FloorHalf(size.height() + 1 - glyphs.height), scale);
    uchar* const bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    for (const QPoint& point : glyphs.covered) {
        const int column = left + point.x();
        const int row = top + point.y();
        if (column < 0 || column >= picture_.width() || row < 0 || row >= picture_.height())
            continue;
        QRgb& pixel = reinterpret_cast<QRgb*>(bits + row * stride)[column];
        pixel = 0xff000000u | (~pixel & 0x00ffffffu);
    }
}

} // namespace forms
