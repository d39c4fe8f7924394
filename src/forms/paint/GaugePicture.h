#pragma once

#include "FontCache.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <memory>
#include <vector>

namespace forms {

// Composes the whole picture of a bar gauge off-screen: background, bar and the
// percentage text, so that the gauge reaches the window in a single copy and no
// redraw ever shows it half drawn. The buffers are kept between compositions
// because a gauge is redrawn on every change of its percentage, and the picture itself
// is kept as long as nothing it is composed from changes: a gauge is redrawn on every
// refresh, and wherever a label over it is redrawn, mostly with the same values.
class GaugePicture {
public:
    // Which way the bar grows: up from the bottom edge, right from the left edge, or not
    // at all (the text alone).
    enum class Bar { Vertical, Horizontal, None };

    struct Look {
        QColor fore;
        QColor back;
        Bar bar = Bar::Vertical;
        bool show_text = true;
        bool border = false; // a black line on the outermost pixels, drawn last

        bool operator==(const Look&) const = default;
    };

    // The bar's reach F along an extent (the height of a vertical bar): p × (extent + 1)
    // / 100, rounded down and held to at most extent. A vertical bar covers the rows
    // extent + 1 − F to extent − 1, so F − 1 rows and never row 0; a horizontal one the
    // columns 0 to F − 2.
    static int BarReach(int percent, int extent);

    // The text shown in the middle of the gauge, e.g. "25%".
    static QString PercentText(int percent);

    // Composes the picture for a gauge of `size` showing `percent` (0 to 100), or gives
    // the last one again when it was composed from the same values; a gauge without area
    // has a null picture. The picture is of the screen's pixels at `scale` of the gauge's
    // (2 on a screen of twice the pixels), its device pixel ratio that scale: its layout is
    // the gauge's, each edge on the screen's pixel nearest to it, and its text, laid out as
    // at scale 1, is drawn in the screen's pixels as large as the scale and as sharp as at
    // scale 1 (ScaledText).
    // Every pixel a glyph covers shows the complement of the colour beneath it.
    // Throws forms::Exception when the off-screen picture cannot be had.
    const QImage& Compose(QSize size, int percent, const Look& look, const QFont& font, qreal scale = 1);
    // A vertical bar with its text and no border, as the monitor's gauges are.
    const QImage& Compose(QSize size, int percent, QColor fore, QColor back, const QFont& font,
                          qreal scale = 1) {
        return Compose(size, percent, Look{fore, back}, font, scale);
    }

    // The last picture composed; null until a composition has completed.
    QImage Composed() const { return composed_ ? picture_ : QImage(); }

private:
    // The pixels that the text of one percentage covers, in the screen's pixels relative
    // to the top left of its line, and the line's size in the gauge's own.
    struct Glyphs {
        int width = 0;
        int height = 0;
        std::vector<QPoint> covered;
    };

    // The glyphs of the percentage texts in one font, each drawn the first time a gauge
    // shows it: laying out and drawing the text cost more than the rest of a composition,
    // a gauge shows at most 101 texts, and the gauges of a window show the same texts in
    // the same font, so they share them (a bounded cache kept by font).
    class PercentGlyphs;

    // The glyphs of `percent`'s text in `font` at `scale`.
    const Glyphs& GlyphsFor(int percent, const QFont& font, qreal scale);
    void ComplementGlyphs(const Glyphs& glyphs, QSize size, qreal scale);

    QImage picture_;
    // What picture_ shows; `composed_` is false until a composition has completed.
    bool composed_ = false;
    int percent_ = 0;
    Look look_;
    QFont font_;
    qreal scale_ = 1;
    // The glyphs of the font last composed in, held for as long as the gauge draws in it.
    std::shared_ptr<PercentGlyphs> glyphs_;
    FontAtScale glyphs_font_;
};

} // namespace forms
