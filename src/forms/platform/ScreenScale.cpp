#include "ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace forms {

void ScreenScale::DisableToolkitScaling() {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

int ScreenScale::MulDiv(int a, int b, int c) {
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t divisor = c;
    // |a × b| reaches 2^62, so the half is added through the remainder rather than by
    // doubling the product, which would leave the range of 64 bits.
    const std::int64_t whole = std::llabs(product) / std::llabs(divisor);
    const std::int64_t rest = std::llabs(product) % std::llabs(divisor);
    const std::int64_t magnitude = whole + (rest * 2 >= std::llabs(divisor) ? 1 : 0);
    const std::int64_t result = (product < 0) != (divisor < 0) ? -magnitude : magnitude;
    return int(std::clamp<std::int64_t>(result, INT_MIN, INT_MAX));
}

int ScreenScale::PixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return DesignPixelsPerInch;
    const int ppi = int(std::lround(screen->logicalDotsPerInchY()));
    return ppi > 0 ? ppi : DesignPixelsPerInch;
}

int ScreenScale::FollowResolution(int character_height, int ppi, int designed_ppi) {
    return ppi == designed_ppi ? character_height : MulDiv(character_height, ppi, designed_ppi);
}

int ScreenScale::PointsFromPixels(int pixels, int ppi) {
    return MulDiv(pixels, 72, ppi);
}

int ScreenScale::PixelsFromPoints(int points, int ppi) {
    return MulDiv(points, ppi, 72);
}

int ScreenScale::Edge(int value) const {
    return Scales() ? MulDiv(value, line_height_, design_line_height_) : value;
}

QRect ScreenScale::Rect(const QRect& rect) const {
    const int left = Edge(rect.x());
    const int top = Edge(rect.y());
    // A line keeps one thickness wherever it lies; from its edges alone it would be one
    // pixel thick here and two there at a scale such as 1.5.
    const int line = std::max(1, Edge(1));
    const int width = rect.width() == 1 ? line : Edge(rect.x() + rect.width()) - left;
    const int height = rect.height() == 1 ? line : Edge(rect.y() + rect.height()) - top;
    return QRect(left, top, width, height);
}

QSize ScreenScale::Size(const QSize& size) const {
    return QSize(Edge(size.width()), Edge(size.height()));
}

int ScreenScale::Points(int points) const {
    return Edge(points);
}

} // namespace forms
