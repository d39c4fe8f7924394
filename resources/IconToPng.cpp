// Writes the main icon, kept as a 32x32 XPM picture in the sources, as the PNG files that
// the desktop's icon theme installs, one per size: IconToPng <folder> <size>...
// Each lands in <folder>/<size>x<size>/apps/vornchart.png. The icon is pixel art in 16
// colours, so every size is a whole-number nearest-neighbour enlargement that keeps each
// pixel a crisp square: of the picture itself for multiples of 32, and of its one
// reduction to 16x16 for the other multiples of 16.
#include "MAINICON.xpm"

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int DesignSize = 32;

// Halves the picture: each 2x2 block becomes its most frequent colour, and of equally
// frequent ones the darkest, so that one-pixel outlines survive and no colour outside
// the palette is made up.
QImage Reduced(const QImage& picture) {
    QImage half(picture.width() / 2, picture.height() / 2, QImage::Format_ARGB32);
    for (int y = 0; y < half.height(); ++y) {
        for (int x = 0; x < half.width(); ++x) {
            std::map<QRgb, int> votes;
            for (int i = 0; i < 4; ++i) {
                ++votes[picture.pixel(2 * x + i % 2, 2 * y + i / 2)];
            }
            QRgb chosen = 0;
            int best = 0;
            for (const auto& [colour, count] : votes) {
                if (count > best || (count == best && qGray(colour) < qGray(chosen))) {
                    chosen = colour;
                    best = count;
                }
            }
            half.setPixel(x, y, chosen);
        }
    }
    return half;
}

QImage Enlarged(const QImage& picture, int factor) {
    return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The icon at a size, or a null picture where no whole-number enlargement reaches it.
QImage AtSize(const QImage& icon, int size) {
    if (size > 0 && size % DesignSize == 0) {
        return Enlarged(icon, size / DesignSize);
    }
    if (size > 0 && size % (DesignSize / 2) == 0) {
        return Enlarged(Reduced(icon), size / (DesignSize / 2));
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <size>...\n", argv[0]);
        return 2;
    }
    const QImage icon = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    if (icon.width() != DesignSize || icon.height() != DesignSize) {
        std::fprintf(stderr, "%s: the main icon is not %dx%d\n", argv[0], DesignSize, DesignSize);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QImage picture = AtSize(icon, size);
        if (picture.isNull()) {
            std::fprintf(stderr, "%s: no whole-number scale reaches %s pixels\n", argv[0], argv[i]);
            return 2;
        }
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !picture.save(folder + "/vornchart.png", "PNG")) {
            std::fprintf(stderr, "%s: cannot write the %d-pixel icon in %s\n", argv[0], size, argv[1]);
            return 1;
        }
    }
    return 0;
}
