#pragma once

#include "FrameLayout.h"

#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;

namespace forms {

// What a frame shows besides its layout.
struct FrameLook {
    QString caption;
    QFont font;
    QIcon icon;
    // The window is the active one: its title bar in the active caption's colours.
    bool active = false;
    // The button held down under the pointer, drawn pressed in; Outside for none.
    FramePart pressed = FramePart::Outside;
    // The window is maximised: its maximise button offers to restore it.
    bool maximized = false;
};

// Draws a form's own frame in the platform's colours, as the form's own controls are
// drawn: a raised border, the title bar in the active or inactive caption's colour with
// the icon and the caption in the form's font, and raised buttons that show pressed in
// while held. Every line is whole pixels of the frame's line thickness, so the frame is
// as sharp at any scale of the screen as the form's own lines.
class FramePainter {
public:
    // Paints what of the frame lies in `area` (the window's coordinates), outside the
    // client area, over whatever the painter holds there.
    static void Paint(QPainter& painter, const FrameLayout& layout, const FrameLook& look, const QRect& area);

    // The name of what a button does, as the frame's menu and assistive technology give it.
    static QString ButtonName(FramePart button, bool maximized);
};

} // namespace forms
