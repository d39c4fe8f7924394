// Finds the monitor window's client area in a screenshot of a whole screen (weston's
// screenshooter) and checks it, before the window's first refresh: at scale 1 against the
// design's rules, at a larger scale against the window drawn at scale 1, built from the
// same design with the same faces as the program (every pixel of the design a whole block
// of the scale, but for the text, which must be drawn at the screen's pixels).
//   LookShotCheck <screenshot.png> <scale> <client.png>
// The client area found is saved to the last file, so that a failure can be looked at.
#include "LookDesignedPicture.h"
#include "LookWindow.h"
#include "forms/TApplication.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <memory>

namespace {

bool Black(const QImage& image, int x, int y) {
    return (image.pixel(x, y) & 0x00ffffffu) == 0;
}

// The top-left corner of Shape1, the white panel's black outline: a black row of exactly
// `width` pixels whose left end turns down into a black column `height` long.
QPoint FindPanel(const QImage& shot, int width, int height) {
    for (int y = 0; y + height <= shot.height(); ++y) {
        for (int x = 0; x + width <= shot.width(); ++x) {
            if (!Black(shot, x, y) || (x > 0 && Black(shot, x - 1, y)))
                continue;
            int run = 0;
            while (x + run < shot.width() && Black(shot, x + run, y))
                ++run;
            if (run == width && Black(shot, x, y + height - 1) && Black(shot, x + width - 1, y + height - 1))
                return {x, y};
            x += run;
        }
    }
    return {-1, -1};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <screenshot.png> <scale> <client.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int scale = std::atoi(argv[2]);
    const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || scale < 1) {
        std::fprintf(stderr, "%s: cannot read %s at scale %s\n", argv[0], argv[1], argv[2]);
        return 2;
    }
    forms::TApplication application("LookShotCheck");
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    const QImage once = look_test::Render(*window);
    const QPoint panel = FindPanel(shot, 425 * scale, 281 * scale);
    if (panel.x() < 0) {
        std::printf("the window's white panel is not in the screenshot\n");
        return 1;
    }
    const QImage client = shot.copy(QRect(panel, once.size() * scale));
    client.save(QString::fromLocal8Bit(argv[3]));
    const QPalette palette = QGuiApplication::palette();
    const std::vector<std::string> faults =
        scale == 1 ? look_test::DesignedPictureFaults(client, {palette.color(QPalette::Button).rgb(),
                                                               palette.color(QPalette::WindowText).rgb()})
                   : look_test::ScaledPictureFaults(client, once, scale, *window);
    for (const std::string& fault : faults)
        std::printf("%s\n", fault.c_str());
    return faults.empty() ? 0 : 1;
}
