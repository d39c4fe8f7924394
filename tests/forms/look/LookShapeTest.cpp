#include "LookPixels.h"
#include "forms/TShape.h"

#include <QPainter>
#include <gtest/gtest.h>

using look_test::At;
using look_test::Rgb;

namespace {

struct OutlineCase {
    int w, h, pen;
};

// A rectangle's outline is its outermost `pen` pixels on every side and its brush the
// rest; one no wider or taller than two pens, as the tick marks are, is outline alone.
TEST(LookShape, RectangleIsOutlineAroundBrush) {
    const OutlineCase cases[] = {{17, 1, 1}, {1, 241, 1}, {2, 2, 1},  {3, 3, 1},
                                 {5, 4, 2},  {7, 6, 2},   {17, 17, 1}};
    const QRgb pen = qRgb(255, 0, 0);
    const QRgb brush = qRgb(0, 0, 255);
    const QRgb ground = qRgb(0, 128, 0);
    for (const OutlineCase& c : cases) {
        forms::TShape shape(nullptr);
        shape.SetBounds(0, 0, c.w, c.h);
        shape.SetPenColor(forms::clRed);
        shape.SetBrushColor(forms::clBlue);
        shape.SetPenWidth(c.pen);
        QImage image(c.w + 2, c.h + 2, QImage::Format_RGB32);
        image.fill(ground);
        {
            QPainter painter(&image);
            painter.translate(1, 1);
            shape.Paint(painter);
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int sx = x - 1;
                const int sy = y - 1;
                const bool inside = sx >= 0 && sy >= 0 && sx < c.w && sy < c.h;
                const bool outline = sx < c.pen || sy < c.pen || sx >= c.w - c.pen || sy >= c.h - c.pen;
                const QRgb expected = !inside ? ground : outline ? pen : brush;
                ASSERT_EQ(At(image, x, y), expected) << c.w << "x" << c.h << " pen " << c.pen << " at " << sx
                                                     << "," << sy << ": " << Rgb(At(image, x, y));
            }
        }
    }
}

} // namespace
