// Grabs the client area of a real window on the X display and checks it against the
// window's designed start-up picture: LookWindowCheck <window id> <picture.png>
// The grab is saved to the given file so a failure can be looked at.
#include "LookDesignedPicture.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <window id> <picture.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "%s: %s is not a window id\n", argv[0], argv[1]);
        return 2;
    }
    const QImage client =
        app.primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    client.save(QString::fromLocal8Bit(argv[2]));

    const QPalette palette = QGuiApplication::palette();
    const look_test::SchemeColours scheme{palette.color(QPalette::Button).rgb(),
                                          palette.color(QPalette::WindowText).rgb()};
    const auto faults = look_test::DesignedPictureFaults(client, scheme);
    for (const std::string& fault : faults)
        std::printf("%s\n", fault.c_str());
    return faults.empty() ? 0 : 1;
}
