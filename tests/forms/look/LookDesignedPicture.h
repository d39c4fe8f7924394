#pragma once

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

namespace look_test {

// The colours the window takes from the system's scheme.
struct SchemeColours {
    QRgb face;        // clBtnFace, the window's background
    QRgb window_text; // clWindowText, the labels' text
};

// Checks a picture of the client area (at least 427 × 282) against the window's design
// as it stands before the first refresh, at 96 pixels per inch with a window font whose
// line is 13 pixels: the white panel and its outline, the background strips, the axis,
// base line and ticks, the three bars at 25 %, 15 % and 20 % with their texts, the count
// labels, the legend and the caption. Returns one line per fault; none means it matches.
std::vector<std::string> DesignedPictureFaults(const QImage& client, SchemeColours scheme);

// The rectangle of pixels in `area` whose colour is `colour`, empty when there are none.
QRect InkBounds(const QImage& image, const QRect& area, QRgb colour);

} // namespace look_test
