/*
 * Turns the events of one window into the actions of its frame and paints that frame. The
 * constructor hands the window the client rectangle and a paint callback, then filters the
 * window's events. A left press on a button only records it as held; moves update whether the
 * pointer is over it, and a release there calls Press, where the system menu and Alt+F4 arrive
 * too. Every hit test and repaint reads layout_, so what is drawn and what reacts to the pointer
 * agree.
 */
#include "WindowFrame.h"

#include "TForm.h"
#include "platform/FormWidget.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace forms {

WindowFrame::WindowFrame(FormWidget& window, FrameLayout layout)
    : window_(window), layout_(std::move(layout)) {
    window_.SetFrame(layout_.Client(),
                     [this](QPainter& painter, const QRect& area) { Paint(painter, area); });
    window_.installEventFilter(this);
}

WindowFrame::~WindowFrame() {
    // The callback given to the window captures this, so it has to be replaced before the frame is
    // gone.
    window_.removeEventFilter(this);
    window_.SetFrame(QRect(), nullptr);
}

bool WindowFrame::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        MousePressed(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        MouseMoved(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        MouseReleased(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        MouseDoubleClicked(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Leave:
        PointerLeft();
        return false;
    case QEvent::KeyPress:
        return KeyPressed(*static_cast<QKeyEvent*>(event));
    // The title bar shows the caption, whether the window is active, and (on its maximise
    // button) whether it is maximised.
    case QEvent::ActivationChange:
    case QEvent::WindowTitleChange:
    case QEvent::WindowStateChange:
        // Only the title bar is repainted, and the event goes on to the window, which may need it
        // as well.
        window_.update(layout_.TitleBar());
        return false;
    default:
        return false;
    }
}

void WindowFrame::SetLayout(FrameLayout layout) {
    // An equal layout leaves a held button held.
    if (layout == layout_)
        return;
    layout_ = std::move(layout);
    // The held button may have moved or gone in the new layout, so the hold is dropped; the
    // release that follows finds held_ false and presses nothing.
    held_ = false;
    window_.SetFrame(layout_.Client(),
                     [this](QPainter& painter, const QRect& area) { Paint(painter, area); });
}

void WindowFrame::Paint(QPainter& painter, const QRect& area) const {
    FrameLook look;
    look.caption = window_.windowTitle();
    look.font = window_.Form().Font().ToQFont();
    look.icon = window_.windowIcon();
    look.active = window_.isActiveWindow();
    // Held gives Outside once the pointer has slid off, so the button is drawn raised although it
    // is still held.
    look.pressed = Held();
    look.maximized = Maximized();
    FramePainter::Paint(painter, layout_, look, area);
}

void WindowFrame::MousePressed(const QMouseEvent& event) {
    const FramePart part = layout_.PartAt(event.position().toPoint());
    if (event.button() == Qt::RightButton) {
        if (part == FramePart::Caption || part == FramePart::Icon)
            OpenSystemMenu(event.globalPosition().toPoint());
        return;
    }
    if (event.button() != Qt::LeftButton)
        return;
    switch (part) {
    case FramePart::Minimize:
    case FramePart::Maximize:
    case FramePart::Close:
        held_ = true;
        held_part_ = part;
        over_held_ = true;
        RepaintButton(part);
        break;
    case FramePart::Icon:
        // QRect::bottom is the last row inside the rectangle: a bar with top 4 and height 18 has
        // bottom 21, and the menu opens at row 22, just below it.
        OpenSystemMenu(window_.mapToGlobal(QPoint(layout_.Icon().left(), layout_.TitleBar().bottom() + 1)));
        break;
    case FramePart::Caption:
        // The compositor moves the window for as long as the button is held.
        if (QWindow* native = window_.windowHandle())
            native->startSystemMove();
        break;
    default:
        break;
    }
}

void WindowFrame::MouseMoved(const QMouseEvent& event) {
    if (!held_)
        return;
    // A button that the layout lacks has an empty rectangle, which contains no point.
    const bool over = layout_.ButtonRect(held_part_).contains(event.position().toPoint());
    if (over == over_held_)
        return;
    over_held_ = over;
    RepaintButton(held_part_);
}

void WindowFrame::MouseReleased(const QMouseEvent& event) {
    if (!held_ || event.button() != Qt::LeftButton)
        return;
    const FramePart part = held_part_;
    const bool over = layout_.ButtonRect(part).contains(event.position().toPoint());
    // The hold ends before the action runs, so whatever Press sets off finds no button held; part
    // was copied because Release resets held_part_.
    Release();
    if (over)
        Press(part);
}

void WindowFrame::MouseDoubleClicked(const QMouseEvent& event) {
    // Qt delivers the second press of a quick pair as a double click instead of a press, so
    // anything but this case is handled as a press; otherwise every other quick click on a button
    // would be lost.
    if (event.button() == Qt::LeftButton &&
        layout_.PartAt(event.position().toPoint()) == FramePart::Caption &&
        !layout_.ButtonRect(FramePart::Maximize).isEmpty())
        Press(FramePart::Maximize);
    else
        MousePressed(event);
}

void WindowFrame::PointerLeft() {
    if (held_ && over_held_) {
        over_held_ = false;
        RepaintButton(held_part_);
    }
}

bool WindowFrame::KeyPressed(const QKeyEvent& event) {
    // Alt has to be the only modifier: Alt+Shift+F4 goes on to the window.
    if (event.modifiers() != Qt::AltModifier)
        return false;
    if (event.key() == Qt::Key_F4 && !layout_.ButtonRect(FramePart::Close).isEmpty()) {
        Press(FramePart::Close);
        return true;
    }
    if (event.key() == Qt::Key_Space && !layout_.Buttons().empty()) {
        OpenSystemMenu(
            window_.mapToGlobal(QPoint(layout_.TitleBar().left(), layout_.TitleBar().bottom() + 1)));
        return true;
    }
    return false;
}

void WindowFrame::Press(FramePart button) {
    switch (button) {
    case FramePart::Minimize:
        window_.showMinimized();
        break;
    case FramePart::Maximize:
        if (Maximized())
            window_.showNormal();
        else
            window_.showMaximized();
        break;
    case FramePart::Close:
        window_.close();
        break;
    default:
        break;
    }
}

void WindowFrame::OpenSystemMenu(QPoint global) {
    if (layout_.Buttons().empty())
        return;
    QMenu menu(&window_);
    std::vector<std::pair<QAction*, FramePart>> choices;
    for (const FrameLayout::Button& button : layout_.Buttons()) {
        if (button.part == FramePart::Close && !menu.isEmpty())
            menu.addSeparator();
        QAction* action = menu.addAction(FramePainter::ButtonName(button.part, Maximized()));
        // Shown beside the item, as the key that does the same.
        if (button.part == FramePart::Close)
            action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        // The part is kept by value beside its action, so the choice doesn't depend on layout_
        // staying the same while the menu is open.
        choices.emplace_back(action, button.part);
    }
    // Blocks in an event loop of its own until the menu closes, and gives null when it is
    // dismissed, which matches no action below.
    const QAction* chosen = menu.exec(global);
    for (const auto& [action, part] : choices) {
        if (action == chosen)
            Press(part);
    }
}

bool WindowFrame::Maximized() const {
    return window_.isMaximized();
}

// over_held_ may stay set, since Held looks at held_ first and the next press sets both.
void WindowFrame::Release() {
    const FramePart part = held_part_;
    held_ = false;
    held_part_ = FramePart::Outside;
    RepaintButton(part);
}

void WindowFrame::RepaintButton(FramePart button) {
    const QRect rect = layout_.ButtonRect(button);
    if (!rect.isEmpty())
        window_.update(rect);
}

} // namespace forms
