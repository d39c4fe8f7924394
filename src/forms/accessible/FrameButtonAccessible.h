#pragma once

#include "LeafAccessible.h"
#include "frame/FrameLayout.h"

#include <QAccessibleInterface>

namespace forms {

class FormWidget;
class WindowFrame;

// A button of a form's own frame as assistive technology reads it: a push button named by
// what it does, with a press action that does it, a child of the form's window. The frame
// is drawn by the program, not by the desktop, so no one else tells of its buttons; a
// screen reader's user finds them where a sighted user sees them, as the buttons of a
// frame that a toolkit draws itself are read on these desktops. The window's interface
// holds it, and takes it out of Qt's cache when the window or the button goes; a window
// whose frame went meanwhile has no such button, and it presses nothing.
class FrameButtonAccessible : public LeafAccessible, public QAccessibleActionInterface {
public:
    FrameButtonAccessible(FormWidget& window, FramePart button) : window_(window), button_(button) {}
    // Whoever holds an interface before the cache takes it may delete it.
    ~FrameButtonAccessible() override = default;

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;
    QStringList keyBindingsForAction(const QString& action_name) const override;

private:
    WindowFrame* Frame() const;

    FormWidget& window_;
    FramePart button_;
};

} // namespace forms
