#pragma once

#include <QRect>
#include <QSize>

namespace forms {

// Adapts a window designed on a screen of 96 pixels per inch, with a window font whose
// line ("0") is 13 pixels high, to the screen and face in use. The adjustment is made
// once, when the window is built: the window font's character height follows the
// screen's resolution, and if the resulting line height M is not 13 every edge, the
// client size and fonts given in points scale by M / 13.
class ScreenScale {
public:
    static constexpr int DesignPixelsPerInch = 96;
    static constexpr int DesignLineHeight = 13;

    // The window adjusts itself to the screen's resolution, once, when it is built; Qt's
    // own scaling would scale it a second time. Call before the QApplication exists.
    static void DisableToolkitScaling();

    // a × b / c rounded to the nearest whole number, halves away from zero, computed
    // without overflow and held to the range of int; c must not be 0.
    static int MulDiv(int a, int b, int c);

    // The primary screen's logical resolution in pixels per inch, or 96 when there is
    // no screen.
    static int PixelsPerInch();

    // A character height designed at `designed_ppi` pixels per inch, on a screen of `ppi`.
    static int FollowResolution(int character_height, int ppi, int designed_ppi = DesignPixelsPerInch);

    // Font sizes in whole points and in pixels of character height, on a screen of `ppi`.
    static int PointsFromPixels(int pixels, int ppi);
    static int PixelsFromPoints(int points, int ppi);

    // The scale for a window font whose line height is `line_height`, in a window
    // designed for one of `design_line_height`.
    explicit ScreenScale(int line_height, int design_line_height = DesignLineHeight)
        : line_height_(line_height), design_line_height_(design_line_height > 0 ? design_line_height : 1) {}

    bool Scales() const { return line_height_ != design_line_height_ && line_height_ > 0; }

    int Edge(int value) const;
    // Scales the left, top, right and bottom edges; width and height follow from them,
    // but for a line (1 wide or 1 high), which is as thick as one pixel scaled wherever
    // it lies.
    QRect Rect(const QRect& rect) const;
    QSize Size(const QSize& size) const;
    int Points(int points) const;

private:
    int line_height_;
    int design_line_height_;
};

} // namespace forms
