#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

namespace forms {

// Composes the whole picture of a bar gauge off-screen: background, bar and the
// percentage text, so that the gauge reaches the window in a single copy and no
// redraw ever shows it half drawn. The buffers are kept between compositions
// because a gauge is redrawn on every change of its percentage.
class GaugePicture {
public:
    // The bar's reach F for a gauge of the given height: p × (height + 1) / 100,
    // rounded down and held to at most height. The bar covers the rows
    // height + 1 − F to height − 1, so F − 1 rows and never row 0.
    static int BarReach(int percent, int height);

    // The text shown in the middle of the gauge, e.g. "25%".
    static QString PercentText(int percent);

    // Composes the picture for a gauge of `size` showing `percent` (0 to 100); a gauge
    // without area has a null picture.
    // Every pixel a glyph covers shows the complement of the colour beneath it.
    // Throws forms::Exception when the off-screen picture cannot be had.
    const QImage& Compose(QSize size, int percent, QColor fore, QColor back, const QFont& font);

private:
    void ComplementGlyphs(const QString& text, const QFont& font);

    QImage picture_;
    QImage mask_;
};

} // namespace forms
