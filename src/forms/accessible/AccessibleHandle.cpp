#include "AccessibleHandle.h"

#include "ControlAccessible.h"

namespace forms {

AccessibleHandle::~AccessibleHandle() {
    if (id_ != 0)
        QAccessible::deleteAccessibleInterface(id_);
}

QAccessibleInterface* AccessibleHandle::Held() const {
    return id_ != 0 ? QAccessible::accessibleInterface(id_) : nullptr;
}

QAccessibleInterface* AccessibleHandle::Register(std::unique_ptr<ControlAccessible> made) {
    // From here on the cache owns the interface; the id is what the handle keeps of it.
    QAccessibleInterface* interface = made.release();
    id_ = QAccessible::registerAccessibleInterface(interface);
    return interface;
}

void AccessibleHandle::NameChanged(QAccessibleInterface* control) {
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void AccessibleHandle::ValueChanged(QAccessibleInterface* control, int value) {
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace forms
