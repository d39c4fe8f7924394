#include "ControlAccessible.h"

#include "TControl.h"
#include "TForm.h"

#include <QWidget>

namespace forms {

namespace {

QWidget* WidgetOf(const TControl& control) {
    return control.Parent() ? control.Parent()->Widget() : nullptr;
}

} // namespace

QWindow* ControlAccessible::window() const {
    QWidget* widget = WidgetOf(control_);
    return widget ? widget->windowHandle() : nullptr;
}

QAccessibleInterface* ControlAccessible::parent() const {
    QWidget* widget = WidgetOf(control_);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

QRect ControlAccessible::rect() const {
    QWidget* widget = WidgetOf(control_);
    if (!widget)
        return {};
    const QRect bounds = control_.BoundsRect();
    return {widget->mapToGlobal(bounds.topLeft() + control_.Parent()->ClientOrigin()), bounds.size()};
}

QAccessible::State ControlAccessible::state() const {
    QAccessible::State state;
    state.invisible = !control_.Visible();
    return state;
}

} // namespace forms
