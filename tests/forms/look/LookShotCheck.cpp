// Finds the monitor window's client area in a screenshot of a whole screen (weston's
// screenshooter) and checks it, before the window's first refresh: at scale 1 against the
// design's rules, at a larger scale against the window drawn at scale 1, built from the
// same design with the same faces as the program (every pixel of the design a whole block
// of the scale, but for the text, which must be as large as the scale and drawn at the
// screen's pixels, in a face of bitmaps as in one of outlines).
// Around it, the window's own frame, which it draws where the compositor draws none: every
// pixel of it as the frame is drawn afresh at that scale, active or not, and in its title
// bar, right of the caption, exactly the buttons the design's border icons give.
//   LookShotCheck <screenshot.png> <scale> <client.png>
// The client area found is saved to the last file, so that a failure can be looked at.
//   LookShotCheck --locate <screenshot.png> <scale>
// Says where the frame's parts lie on the screen, one line each: "window X Y" for its
// top-left corner, then "<part> X Y" for the middle of the caption and of each button.
#include "LookDesignedPicture.h"
#include "LookWindow.h"
#include "forms/TApplication.h"
#include "forms/TColor.h"
#include "frame/FramePainter.h"
#include "frame/WindowFrame.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

const char* PartName(forms::FramePart part) {
    switch (part) {
    case forms::FramePart::Minimize:
        return "minimize";
    case forms::FramePart::Maximize:
        return "maximize";
    case forms::FramePart::Close:
        return "close";
    default:
        return "caption";
    }
}

QRect Scaled(const QRect& rect, int scale) {
    return QRect(rect.topLeft() * scale, rect.size() * scale);
}

// The window's frame drawn afresh at `scale`, as active or inactive; the client area is
// left magenta.
QImage FramePicture(const look_test::LookWindow& window, bool active, int scale) {
    const forms::FrameLayout& layout = window.Frame()->Layout();
    QImage picture(layout.WindowSize() * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::magenta);
    forms::FrameLook look;
    look.caption = QString::fromStdString(window.Caption());
    look.font = window.Font().ToQFont();
    look.icon = window.Widget()->windowIcon();
    look.active = active;
    {
        QPainter painter(&picture);
        forms::FramePainter::Paint(painter, layout, look, QRect(QPoint(0, 0), layout.WindowSize()));
    }
    picture.setDevicePixelRatio(1);
    return picture;
}

// The frame's pixels in the screenshot, whose window stands at `origin`, against the frame
// drawn afresh, active or not; the faults of the closer of the two.
std::vector<std::string> FrameFaults(const QImage& shot, QPoint origin, const look_test::LookWindow& window,
                                     int scale) {
    const forms::FrameLayout& layout = window.Frame()->Layout();
    const QRect client = Scaled(layout.Client(), scale);
    std::vector<std::string> best;
    int best_count = -1;
    for (const bool active : {true, false}) {
        const QImage drawn = FramePicture(window, active, scale);
        std::vector<std::string> faults;
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (client.contains(x, y))
                    continue;
                const QPoint at = origin + QPoint(x, y);
                const QRgb seen = shot.rect().contains(at) ? shot.pixel(at) & 0x00ffffffu : 0xff000000u;
                if (seen == (drawn.pixel(x, y) & 0x00ffffffu))
                    continue;
                if (++count <= 10)
                    faults.push_back("the frame (" + std::string(active ? "active" : "inactive") +
                                     ") differs at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        }
        if (best_count < 0 || count < best_count) {
            best_count = count;
            best = std::move(faults);
        }
    }
    if (best_count > 10)
        best.push_back(std::to_string(best_count) + " of the frame's pixels differ");
    return best;
}

// Right of the caption the title bar holds the buttons and the bar's colour alone: along
// the buttons' top row, their raised edges' light line, one run of other colours for each
// button, as wide as a button. (Further down, a button's shadow may be the colour of an
// inactive bar.)
std::vector<std::string> ButtonFaults(const QImage& shot, QPoint origin, const forms::FrameLayout& layout,
                                      int scale) {
    std::vector<std::string> faults;
    const QRect bar = Scaled(layout.TitleBar(), scale).translated(origin);
    const QRect caption = Scaled(layout.Caption(), scale).translated(origin);
    const int y = origin.y() + scale * layout.Buttons().front().rect.top();
    const QRgb bar_colour = shot.pixel(caption.right() + 1, y);
    std::vector<int> runs;
    for (int x = caption.right() + 1; x <= bar.right(); ++x) {
        if (shot.pixel(x, y) == bar_colour)
            continue;
        int width = 0;
        while (x + width <= bar.right() && shot.pixel(x + width, y) != bar_colour)
            ++width;
        runs.push_back(width);
        x += width;
    }
    // The design's border icons, [biSystemMenu, biMinimize], give minimise and close, apart.
    std::vector<forms::FramePart> parts;
    for (const forms::FrameLayout::Button& button : layout.Buttons())
        parts.push_back(button.part);
    if (parts != std::vector<forms::FramePart>{forms::FramePart::Minimize, forms::FramePart::Close})
        faults.push_back("the frame lays out " + std::to_string(parts.size()) +
                         " buttons, not minimise and close");
    const int button_width = scale * layout.ButtonRect(forms::FramePart::Close).width();
    if (runs != std::vector<int>{button_width, button_width}) {
        std::string widths;
        for (const int width : runs)
            widths += " " + std::to_string(width);
        faults.push_back("right of the caption the title bar holds runs of" + widths +
                         " pixels, not two buttons of " + std::to_string(button_width));
    }
    return faults;
}

} // namespace

int main(int argc, char** argv) {
    const bool locate = argc == 4 && std::strcmp(argv[1], "--locate") == 0;
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: %s <screenshot.png> <scale> <client.png>\n       %s --locate <screenshot.png> <scale>\n",
            argv[0], argv[0]);
        return 2;
    }
    const char* shot_file = locate ? argv[2] : argv[1];
    const int scale = std::atoi(locate ? argv[3] : argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QImage shot = QImage(QString::fromLocal8Bit(shot_file)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || scale < 1) {
        std::fprintf(stderr, "%s: cannot read %s at scale %d\n", argv[0], shot_file, scale);
        return 2;
    }
    forms::TApplication application("LookShotCheck");
    const std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
    // The same window with the frame it draws where the compositor draws none.
    const std::unique_ptr<look_test::LookWindow> framed = look_test::BuildWindow(true);
    const forms::FrameLayout& layout = framed->Frame()->Layout();
    const QImage once = look_test::Render(*window);
    const QPoint panel = FindPanel(shot, 425 * scale, 281 * scale);
    if (panel.x() < 0) {
        std::printf("the window's white panel is not in the screenshot\n");
        return 1;
    }
    const QPoint origin = panel - layout.ClientOrigin() * scale;
    if (locate) {
        std::printf("window %d %d\n", origin.x(), origin.y());
        const QPoint caption = origin + layout.Caption().center() * scale;
        std::printf("caption %d %d\n", caption.x(), caption.y());
        for (const forms::FrameLayout::Button& button : layout.Buttons()) {
            const QPoint centre = origin + button.rect.center() * scale;
            std::printf("%s %d %d\n", PartName(button.part), centre.x(), centre.y());
        }
        return 0;
    }
    const QImage client = shot.copy(QRect(panel, once.size() * scale));
    client.save(QString::fromLocal8Bit(argv[3]));
    const QPalette palette = QGuiApplication::palette();
    std::vector<std::string> faults =
        scale == 1 ? look_test::DesignedPictureFaults(client, {palette.color(QPalette::Button).rgb(),
                                                               palette.color(QPalette::WindowText).rgb()})
                   : look_test::ScaledPictureFaults(client, once, scale, *window);
    for (const std::vector<std::string>& more :
         {FrameFaults(shot, origin, *framed, scale), ButtonFaults(shot, origin, layout, scale)})
        faults.insert(faults.end(), more.begin(), more.end());
    // The caption as large as the scale, as the client area's texts are (whichever the
    // bar's colours: its ink is the same).
    if (scale > 1) {
        if (auto fault = look_test::TextSizeFault("the caption", shot, origin, FramePicture(*framed, true, 1),
                                                  layout.Caption(), scale))
            faults.push_back(*fault);
    }
    for (const std::string& fault : faults)
        std::printf("%s\n", fault.c_str());
    return faults.empty() ? 0 : 1;
}
