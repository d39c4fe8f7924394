#pragma once

#include <QPointF>
#include <vector>

class QPainter;
class QRawFont;
class QTextLayout;

namespace forms {

// Text on a screen of another scale than the window's pixels, laid out as at scale 1.
// Every text of a window is laid out in the window's own pixels, so that it takes the place
// the design gives it at any scale; each glyph then stands at its place scaled, drawn
// `scale` times as large. Qt draws a face of outlines that way by itself. A face of
// bitmaps ("MS Sans Serif" from Debian's fonts-wine: strikes of 13, 16 and 20 pixels per
// em, of which Qt's font database offers the first only) it would draw in the strike of
// scale 1, its pixels enlarged. Such a face is drawn here:
// - in its own strike of the scaled size, where it has one (20 pixels at 1.5);
// - else in the face that stands in for it, the font's second family, at the scaled size
//   and its condensed width, each character in the middle of its place in the layout:
//   drawn from outlines at the screen's pixels (at 2 and 3, say), as sharp as the face is
//   at scale 1, where the strike enlarged would be blocks of the scale's side.
// Without smoothing, as at scale 1: glyphs cover whole pixels of the screen.
class ScaledText {
public:
    // Draws the lines of `layout` at `position` (the painter's coordinates) in the
    // painter's pen, as layout.draw does; the scale is the one from the painter's
    // coordinates to its device's pixels.
    static void Draw(QPainter& painter, const QTextLayout& layout, QPointF position);

    // The sizes, in pixels per em, of the strikes of a face of bitmaps as its table of
    // embedded bitmaps lists them; none for a face without that table.
    static std::vector<int> Strikes(const QRawFont& font);
};

} // namespace forms
