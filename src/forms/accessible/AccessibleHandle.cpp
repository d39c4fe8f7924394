#include "AccessibleHandle.h"

namespace forms {

AccessibleHandle::~AccessibleHandle() {
    if (id_ != 0)
        QAccessible::deleteAccessibleInterface(id_);
}

QAccessibleInterface* AccessibleHandle::Held() const {
    return id_ != 0 ? QAccessible::accessibleInterface(id_) : nullptr;
}

QAccessibleInterface* AccessibleHandle::Register(QAccessibleInterface* made) {
    // From here on the cache owns the interface; the id is what the handle keeps of it.
    id_ = QAccessible::registerAccessibleInterface(made);
    return made;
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
