#include "NumberGlyphs.h"

#include "Exception.h"
#include "FontCache.h"
#include "ScaledText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <memory>

namespace forms {

namespace {

constexpr char16_t Characters[] = u"0123456789-";

// Whether the font's own drawing places and covers only whole pixels.
bool DrawsWholePixels(const QFont& font) {
    return (font.styleStrategy() & QFont::NoAntialias) != 0 && !font.kerning() && font.letterSpacing() == 0 &&
           font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase;
}

} // namespace

std::shared_ptr<const NumberGlyphs> NumberGlyphs::For(const QFont& font, qreal scale) {
    // A window's count labels share one font; a few more are kept, as the gauges keep
    // their percentage texts.
    static FontCache<const NumberGlyphs, 4> kept;
    return kept.Get({font, scale}, [](const FontAtScale& of) {
        return std::make_shared<const NumberGlyphs>(of.font, of.scale);
    });
}

NumberGlyphs::NumberGlyphs(const QFont& font, qreal scale) : scale_(scale) {
    // The screen's pixels must fall whole on the window's: a glyph's advance, a whole
    // number of the window's pixels, is then one of the screen's too.
    if (!DrawsWholePixels(font) || !(scale >= 1) || scale != qRound(scale))
        return;
    const int factor = qRound(scale);
    const QFontMetrics metrics(font);
    ascent_ = metrics.ascent() * factor;
    const QFontMetricsF exact_metrics(font);
    // Each glyph is drawn as a label draws its text: one laid-out line, its baseline at the
    // font's ascent, in a slot of its own with room around it for whatever reaches past
    // the advance. All slots lie side by side in one mask, drawn by one painter.
    const int margin = metrics.height();
    const int device_margin = margin * factor;
    std::array<std::unique_ptr<QTextLayout>, Count> layouts;
    std::array<int, Count> starts{};
    int width = 0;
    for (int i = 0; i < Count; ++i) {
        const QString text = QString(QChar(Characters[i]));
        const int advance = metrics.horizontalAdvance(text);
        if (exact_metrics.horizontalAdvance(text) != advance)
            continue;
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->beginLayout();
        const QTextLine line = layout->createLine();
        layout->endLayout();
        if (line.horizontalAdvance() != advance)
            continue;
        glyphs_[i].advance = advance;
        layouts[i] = std::move(layout);
        starts[i] = width;
        width += advance + 2 * margin;
    }
    if (width == 0)
        return;
    // Drawn as a label draws its text on a screen of that scale, into the screen's pixels.
    QImage mask(QSize(width * factor, 2 * device_margin), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        throw Exception("Out of system resources");
    mask.setDevicePixelRatio(scale);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setPen(QColor(Qt::black));
        for (int i = 0; i < Count; ++i) {
            if (layouts[i])
                ScaledText::Draw(painter, *layouts[i],
                                 QPointF(starts[i] + margin, margin - layouts[i]->lineAt(0).ascent()));
        }
    }
    for (int i = 0; i < Count; ++i) {
        if (!layouts[i])
            continue;
        bool whole = true;
        for (int y = 0; y < mask.height() && whole; ++y) {
            const auto* coverage = reinterpret_cast<const QRgb*>(mask.constScanLine(y)) + starts[i] * factor;
            for (int x = 0; x < (glyphs_[i].advance + 2 * margin) * factor; ++x) {
                const int alpha = qAlpha(coverage[x]);
                if (alpha == 255)
                    glyphs_[i].covered.emplace_back(x - device_margin, y - device_margin);
                else if (alpha != 0)
                    whole = false;
            }
        }
        exact_[i] = whole;
        if (!whole)
            glyphs_[i] = Glyph();
    }
}

int NumberGlyphs::IndexOf(QChar c) {
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    return code == u'-' ? 10 : -1;
}

const NumberGlyphs::Glyph* NumberGlyphs::Find(QChar c) const {
    const int index = IndexOf(c);
    return index >= 0 && exact_[index] ? &glyphs_[index] : nullptr;
}

} // namespace forms
