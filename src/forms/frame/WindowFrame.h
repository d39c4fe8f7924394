#pragma once

#include "FrameLayout.h"
#include "FramePainter.h"

#include <QObject>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace forms {

class FormWidget;

// A form's own frame, in a window that the platform leaves without one. It lays the
// window's client area out within itself, paints what of it a paint of the window reaches
// and takes the window's pointer and key events, as the window's event filter; it
// repaints only what of it changes. What the user can do with it:
// - drag the title bar to move the window, which the compositor does (a Wayland client
//   cannot place its window itself);
// - press a button: minimise, maximise or restore, close; a button acts when released
//   over it, and shows pressed in while held there;
// - open the system menu (a press on the icon, the right button on the title bar, or
//   Alt+Space), which offers what the buttons do; Alt+F4 closes; a double click on the
//   icon closes, one on the title bar maximises or restores where the frame offers it.
// Closing goes the way of every other close of the window: QWidget::close, whose close
// event the window handles as it does the compositor's. The frame never resizes.
class WindowFrame : public QObject {
public:
    WindowFrame(FormWidget& window, FrameLayout layout);
    // Leaves the window without a frame of its own.
    ~WindowFrame() override;

    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    const FrameLayout& Layout() const { return layout_; }
    // A new layout repaints the whole window.
    void SetLayout(FrameLayout layout);

    // Does what the button does.
    void Press(FramePart button);
    // Shows the system menu with its top-left corner at `global`, and does what is chosen.
    void OpenSystemMenu(QPoint global);
    // The button held down now, or Outside.
    FramePart Held() const { return held_ && over_held_ ? held_part_ : FramePart::Outside; }
    // Whether the window is maximised, which names its maximise button.
    bool Maximized() const;
    FormWidget& Window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(QPainter& painter, const QRect& area) const;
    void MousePressed(const QMouseEvent& event);
    void MouseMoved(const QMouseEvent& event);
    void MouseReleased(const QMouseEvent& event);
    void MouseDoubleClicked(const QMouseEvent& event);
    // The pointer left the window: a button held no longer shows pressed in.
    void PointerLeft();
    // True for a key the frame takes.
    bool KeyPressed(const QKeyEvent& event);
    void Release();
    void RepaintButton(FramePart button);

    FormWidget& window_;
    FrameLayout layout_;
    bool held_ = false;
    FramePart held_part_ = FramePart::Outside;
    bool over_held_ = false;
};

} // namespace forms
