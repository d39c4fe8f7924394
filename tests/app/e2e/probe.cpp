// vorn-e2e-probe: looks at and acts on another program's window the way a user would,
// for the end-to-end tests.
//
// "text" reads what text a rectangle of the window shows, without reading characters. Each rectangle is
// grabbed from the X server and reduced to a mask of its text pixels: a pixel counts as text where it is less
// than half as bright as the rectangle's most common colour, its background. The mask of the same text drawn
// in the same font and rectangle is the same on any background colour, so two labels
// showing the same count give the same mask, and a label whose count changed gives a
// different one.
//
// It prints, per rectangle, the mask's hash and its number of text pixels; --show also
// prints the mask itself, for reading a failure.
//
// "close" asks the window to close as a window manager does when the user clicks the
// frame's close button: a WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol.
//
// Usage: vorn-e2e-probe text [--show] WINDOW X Y W H [X Y W H ...]
//        vorn-e2e-probe close WINDOW

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

int Brightness(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

QRgb MostCommon(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? 0 : best->first;
}

int Usage() {
    std::fputs("usage: vorn-e2e-probe text [--show] WINDOW X Y W H [X Y W H ...]\n"
               "       vorn-e2e-probe close WINDOW\n",
               stderr);
    return 2;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

int Close(WId window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        std::fputs("vorn-e2e-probe: not connected to an X server\n", stderr);
        return 1;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = Atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&event));
    if (xcb_generic_error_t* error = xcb_request_check(connection, sent)) {
        std::fprintf(stderr, "vorn-e2e-probe: cannot send to window %lu (X error %d)\n",
                     static_cast<unsigned long>(window), error->error_code);
        std::free(error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "close") {
        bool ok = false;
        WId window = args[1].toULongLong(&ok, 0);
        return ok ? Close(window) : Usage();
    }
    if (args.isEmpty() || args.front() != "text") {
        return Usage();
    }
    args.pop_front();
    bool show = !args.isEmpty() && args.front() == "--show";
    if (show) {
        args.pop_front();
    }
    if (args.size() < 5 || (args.size() - 1) % 4 != 0) {
        return Usage();
    }
    bool ok = false;
    WId window = args[0].toULongLong(&ok, 0);
    if (!ok) {
        return Usage();
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fputs("vorn-e2e-probe: no screen\n", stderr);
        return 1;
    }
    for (qsizetype i = 1; i < args.size(); i += 4) {
        std::vector<int> rect;
        for (qsizetype j = i; j < i + 4; ++j) {
            rect.push_back(args[j].toInt(&ok));
            if (!ok) {
                return Usage();
            }
        }
        QImage image = screen->grabWindow(window, rect[0], rect[1], rect[2], rect[3])
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        if (image.isNull() || image.width() != rect[2] || image.height() != rect[3]) {
            std::fprintf(stderr, "vorn-e2e-probe: cannot grab %d,%d %dx%d of window %s\n", rect[0], rect[1],
                         rect[2], rect[3], qPrintable(args[0]));
            return 1;
        }
        int threshold = Brightness(MostCommon(image)) / 2;
        QByteArray mask;
        int textPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                bool text = Brightness(image.pixel(x, y)) < threshold;
                mask.append(text ? '#' : '.');
                textPixels += text ? 1 : 0;
            }
            mask.append('\n');
        }
        QByteArray hash = QCryptographicHash::hash(mask, QCryptographicHash::Sha1).toHex().left(16);
        std::printf("%s %d\n", hash.constData(), textPixels);
        if (show) {
            std::fputs(mask.constData(), stdout);
        }
    }
    return 0;
}
