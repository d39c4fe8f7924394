#include "GaugePicture.h"

#include "Exception.h"
#include "FontCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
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

    const int w = size.width();
    const int h = size.height();
    // Written straight into the pixels, with no painter to set up: a gauge is composed
    // anew on every change of its percentage, up to twice a refresh.
    QRect bar;
    if (look.bar == Bar::Vertical) {
        if (const int reach = BarReach(percent, h); reach > 1)
            bar = QRect(0, h + 1 - reach, w, reach - 1);
    } else if (look.bar == Bar::Horizontal) {
        if (const int reach = BarReach(percent, w); reach > 1)
            bar = QRect(0, 0, reach - 1, h);
    }
    const QRgb back = look.back.rgb();
    const QRgb fore = look.fore.rgb();
    uchar* const bits = picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    const auto row_at = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    // A row of the background and a row across the bar are filled once, each where it
    // first comes, and copied to the other rows of their kind.
    const QRgb* back_row = nullptr;
    const QRgb* bar_row = nullptr;
    for (int y = 0; y < h; ++y) {
        QRgb* const row = row_at(y);
        const bool across_bar = y >= bar.top() && y <= bar.bottom();
        const QRgb*& model = across_bar ? bar_row : back_row;
        if (model) {
            std::memcpy(row, model, sizeof(QRgb) * std::size_t(w));
            continue;
        }
        std::fill(row, row + w, back);
        if (across_bar)
            std::fill(row + bar.left(), row + bar.right() + 1, fore);
        model = row;
    }
    if (look.show_text)
        ComplementGlyphs(GlyphsFor(percent, font));
    if (look.border) {
        // The outermost pixels, over the bar and the text alike.
        const QRgb black = qRgb(0, 0, 0);
        std::fill(row_at(0), row_at(0) + w, black);
        std::fill(row_at(h - 1), row_at(h - 1) + w, black);
        for (int y = 1; y < h - 1; ++y) {
            row_at(y)[0] = black;
            row_at(y)[w - 1] = black;
        }
    }
    percent_ = percent;
    look_ = look;
    font_ = font;
    composed_ = true;
    return picture_;
}

class GaugePicture::PercentGlyphs {
public:
    explicit PercentGlyphs(QFont font) : font_(std::move(font)) {}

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
        // Glyphs may reach a little past their advance; the margin keeps those pixels.
        const int margin = glyphs.height;
        QImage mask(QSize(glyphs.width + 2 * margin, glyphs.height), QImage::Format_ARGB32_Premultiplied);
        if (mask.isNull())
            throw Exception("Out of system resources");
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            painter.setFont(font_);
            painter.setPen(Qt::black);
            painter.drawText(margin, metrics.ascent(), text);
        }
        for (int y = 0; y < mask.height(); ++y) {
            const auto* coverage = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                if (qAlpha(coverage[x]) >= 128)
                    glyphs.covered.emplace_back(x - margin, y);
            }
        }
        return glyphs;
    }

    QFont font_;
    std::map<int, Glyphs> drawn_;
    Glyphs other_;
};

const GaugePicture::Glyphs& GaugePicture::GlyphsFor(int percent, const QFont& font) {
    // A window draws its gauges in one font; a few more are kept for windows built again
    // at another scale or of another design.
    static FontCache<PercentGlyphs, 4> kept;
    if (!glyphs_ || glyphs_font_ != font) {
        glyphs_ = kept.Get(font, [](const QFont& of) { return std::make_shared<PercentGlyphs>(of); });
        glyphs_font_ = font;
    }
    return glyphs_->Of(percent);
}

// The text is a mask of whole pixels; each pixel the mask covers turns into the
// complement of what lies beneath it, so the text reads on the background and on the bar
// alike, and splits where the bar's edge crosses it.
void GaugePicture::ComplementGlyphs(const Glyphs& glyphs) {
    if (glyphs.width <= 0 || glyphs.height <= 0)
        return;
    const int left = FloorHalf(picture_.width() + 1 - glyphs.width);
    const int top = FloorHalf(picture_.height() + 1 - glyphs.height);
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
