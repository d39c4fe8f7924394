#pragma once

#include "TForm.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace forms {

// What a point of a window with a frame of its own lies on.
enum class FramePart { Outside, Client, Border, Caption, Icon, Minimize, Maximize, Close };

// Where everything of a form's own frame lies, in the window's coordinates: a raised
// border three lines thick, a title bar inside it with the icon (the system menu), the
// caption and the buttons, a line of the border's face under it, and the client area.
// Its measures are those of a desktop whose caption line is 13 pixels high, scaled as the
// form itself is by its font's line; lines stay whole pixels, every one as thick.
class FrameLayout {
public:
    struct Button {
        FramePart part;
        QRect rect;
    };

    // Whether a form of that border style gets a frame of its own: the styles of a fixed
    // size with a title bar. A window the user can resize keeps the platform's frame,
    // which has the edges to do it with; one without a border has no frame at all.
    static bool Frames(TForm::TBorderStyle style);
    // The buttons that the border icons give a form of that style, from left to right,
    // as the platform's window flags have them: none without the system menu, a close
    // button with it, and minimise and maximise where asked for, but not on a dialog or a
    // tool window. No help button: the program has no help to give.
    static std::vector<FramePart> ButtonsFor(TForm::TBorderStyle style, unsigned border_icons);
    // Whether the title bar shows the icon, which opens the system menu: with the system
    // menu, on a window that is neither a dialog nor a tool window.
    static bool IconFor(TForm::TBorderStyle style, unsigned border_icons);

    FrameLayout(QSize client, TForm::TBorderStyle style, unsigned border_icons, int caption_line_height);

    QSize WindowSize() const { return client_.size().grownBy(Margins()); }
    QMargins Margins() const;
    QRect Client() const { return client_; }
    QPoint ClientOrigin() const { return client_.topLeft(); }
    // The thickness of one line of the frame.
    int Line() const { return line_; }
    QRect TitleBar() const { return title_bar_; }
    // Empty when the title bar shows no icon.
    QRect Icon() const { return icon_; }
    // Where the caption's text goes; what does not fit is cut short.
    QRect Caption() const { return caption_; }
    const std::vector<Button>& Buttons() const { return buttons_; }
    // The button's rectangle; empty when the frame has no such button.
    QRect ButtonRect(FramePart part) const;

    FramePart PartAt(QPoint point) const;

    bool operator==(const FrameLayout& other) const;

private:
    int line_;
    QRect client_;
    QRect title_bar_;
    QRect icon_;
    QRect caption_;
    std::vector<Button> buttons_;
};

} // namespace forms
