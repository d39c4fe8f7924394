#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace forms {

// The glyphs of the characters of a number ("0" to "9" and "-") drawn once per font and
// kept as masks of whole pixels, so that a label whose count changes every refresh is
// composed by copying pixels instead of laying its text out and drawing it again.
// They stand in for the text's own drawing only where that gives the very same pixels:
// a font drawn without smoothing, kerning or extra spacing, and glyphs whose advances are
// whole pixels and whose masks cover whole pixels. Anything else is left to the caller's
// own drawing.
class NumberGlyphs {
public:
    struct Glyph {
        // In the window's pixels.
        int advance = 0;
        // The pixels the glyph covers, in the screen's pixels, relative to its pen position
        // on the baseline.
        std::vector<QPoint> covered;
    };

    // The glyphs of `font` as drawn on a screen of `scale` of the window's pixels (a whole
    // number; at any other scale none stands in), drawn when first asked for and shared by
    // the labels drawn in it (a bounded cache kept by font and scale); they live for as
    // long as one of them holds them.
    static std::shared_ptr<const NumberGlyphs> For(const QFont& font, qreal scale = 1);

    // The glyph of `c`, or null when `c` is not part of a number or its glyph does not
    // stand in exactly for the text's drawing in this font.
    const Glyph* Find(QChar c) const;
    // The font's ascent in the screen's pixels, where a label's baseline lies.
    int Ascent() const { return ascent_; }
    qreal Scale() const { return scale_; }

    NumberGlyphs(const QFont& font, qreal scale);

private:
    static constexpr int Count = 11; // the ten digits and the minus sign
    static int IndexOf(QChar c);

    std::array<Glyph, Count> glyphs_{};
    std::array<bool, Count> exact_{};
    int ascent_ = 0;
    qreal scale_ = 1;
};

} // namespace forms
