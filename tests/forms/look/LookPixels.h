#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <string>

namespace look_test {

// The complement of a colour, as the gauge's text shows it.
inline QRgb Complement(QRgb c) {
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

// "(r, g, b)" for failure messages.
inline std::string Rgb(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

inline QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xff000000u;
}

// Saves a picture under VORN_LOOK_PNG_DIR when that is set, to look at it by eye.
inline void SaveForViewing(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VORN_LOOK_PNG_DIR");
    if (!dir.isEmpty())
        image.save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace look_test
