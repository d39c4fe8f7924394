#include "FrameButtonAccessible.h"

#include "TForm.h"
#include "frame/FramePainter.h"
#include "frame/WindowFrame.h"
#include "platform/FormWidget.h"

namespace forms {

WindowFrame* FrameButtonAccessible::Frame() const {
    return window_.Form().Frame();
}

QWindow* FrameButtonAccessible::window() const {
    return window_.windowHandle();
}

QAccessibleInterface* FrameButtonAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(&window_);
}

QString FrameButtonAccessible::text(QAccessible::Text type) const {
    return type == QAccessible::Name ? FramePainter::ButtonName(button_, window_.isMaximized()) : QString();
}

QRect FrameButtonAccessible::rect() const {
    const WindowFrame* frame = Frame();
    if (!frame)
        return {};
    const QRect bounds = frame->Layout().ButtonRect(button_);
    return {window_.mapToGlobal(bounds.topLeft()), bounds.size()};
}

QAccessible::State FrameButtonAccessible::state() const {
    QAccessible::State state;
    const WindowFrame* frame = Frame();
    state.invisible = !frame;
    state.pressed = frame && frame->Held() == button_;
    state.disabled = !window_.isEnabled();
    return state;
}

void* FrameButtonAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList FrameButtonAccessible::actionNames() const {
    return {pressAction()};
}

void FrameButtonAccessible::doAction(const QString& action_name) {
    // A disabled window, under an error box, takes no press: not the pointer's, nor this.
    WindowFrame* frame = Frame();
    if (action_name == pressAction() && frame && window_.isEnabled())
        frame->Press(button_);
}

QStringList FrameButtonAccessible::keyBindingsForAction(const QString& action_name) const {
    if (action_name == pressAction() && button_ == FramePart::Close)
        return {QStringLiteral("Alt+F4")};
    return {};
}

} // namespace forms
