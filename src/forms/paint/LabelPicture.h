#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

namespace forms {

class NumberGlyphs;

// The drawn text of a label, kept between paints. Whatever is redrawn beneath a label
// redraws the label too, which for the count labels over the gauges is every refresh,
// nearly always with the same text; laying that text out again each time would cost
// more than the rest of the refresh together.
class LabelPicture {
public:
    enum class Align { Left, Right, Center };

    struct Look {
        QFont font;
        QColor pen;
        QColor back; // an invalid colour leaves the background transparent
        Align align = Align::Left;

        bool operator==(const Look&) const = default;
    };

    // The picture of `caption` in a label of `size`: one line at the top, placed as
    // `look.align` says (centred text that does not fit overflows both edges, the left
    // one by the odd pixel). Gives the last picture again when it was composed from the
    // same values; a label without area has a null picture. The picture is of the
    // screen's pixels at `scale` of the label's, its device pixel ratio that scale, with
    // the text laid out as at scale 1 and drawn as large as the scale, as sharp as at
    // scale 1 (ScaledText).
    // Throws forms::Exception when the off-screen picture cannot be had.
    const QImage& Compose(const std::string& caption, QSize size, const Look& look, qreal scale = 1);

private:
    bool DrawKeptGlyphs(const std::string& caption, QSize size, const Look& look, qreal scale);
    void DrawLaidOut(const QString& text, QSize size, const Look& look);

    QImage picture_;
    std::string caption_;
    QSize size_;
    qreal scale_ = 1;
    Look look_;
    bool composed_ = false;
    // The glyphs of numbers in the font last drawn in, held while the label draws in it.
    std::shared_ptr<const NumberGlyphs> numbers_;
};

} // namespace forms
