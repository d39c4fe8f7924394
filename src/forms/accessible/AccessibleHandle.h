#pragma once

#include <QAccessible>
#include <QWidget>
#include <memory>

namespace forms {

// Holds the accessible interface of one drawn control, or of one part of a form's own frame. Qt's
// accessibility cache owns an interface once it is registered there, so the handle registers it when it is
// first asked for and takes it out of the cache again when the control goes: assistive technology never
// reaches a destroyed control.
class AccessibleHandle {
public:
    AccessibleHandle() = default;
    ~AccessibleHandle();
    AccessibleHandle(const AccessibleHandle&) = delete;
    AccessibleHandle& operator=(const AccessibleHandle&) = delete;

    // The interface; `make` makes it, as a std::unique_ptr, the first time only.
    template <class Make> QAccessibleInterface* Get(Make make) {
        if (QAccessibleInterface* held = Held())
            return held;
        return Register(make().release());
    }

    // Whether assistive technology listens to a control in `window`. Change events are
    // made only then, so that a change costs nothing more while none does. Nothing can
    // have read a control before its window is shown (showing it tells the listeners of
    // all there is), and asking Qt starts its link to assistive technology, a round trip
    // to the session bus, which would otherwise hold up the window's first appearance.
    static bool Listening(const QWidget* window) {
        return window && window->isVisible() && QAccessible::isActive();
    }

    // Tells the listeners that the control's name changed.
    static void NameChanged(QAccessibleInterface* control);
    // Tells the listeners that the control's value changed, now `value`.
    static void ValueChanged(QAccessibleInterface* control, int value);

private:
    QAccessibleInterface* Held() const;
    // Takes `made` over.
    QAccessibleInterface* Register(QAccessibleInterface* made);

    QAccessible::Id id_ = 0;
};

} // namespace forms
