// Writes the main icon, kept as an XPM picture in the sources, as the PNG file that the
// desktop's icon theme installs. Run at build time: IconToPng <output.png>
#include "MAINICON.xpm"

#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const QImage icon(MAINICON);
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
