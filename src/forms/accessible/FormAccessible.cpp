#include "FormAccessible.h"

#include "TControl.h"
#include "TForm.h"
#include "platform/FormWidget.h"

#include <algorithm>

namespace forms {

FormAccessible::FormAccessible(FormWidget& widget)
    : QAccessibleWidget(&widget, QAccessible::Window), form_(widget.Form()) {}

QAccessibleInterface* FormAccessible::Factory(const QString&, QObject* object) {
    auto* widget = dynamic_cast<FormWidget*>(object);
    return widget ? new FormAccessible(*widget) : nullptr;
}

std::vector<QAccessibleInterface*> FormAccessible::Children() const {
    std::vector<QAccessibleInterface*> children;
    for (TControl* control : form_.Controls()) {
        if (QAccessibleInterface* interface = control->AccessibleInterface())
            children.push_back(interface);
    }
    return children;
}

int FormAccessible::childCount() const {
    return static_cast<int>(Children().size());
}

QAccessibleInterface* FormAccessible::child(int index) const {
    const std::vector<QAccessibleInterface*> children = Children();
    return index >= 0 && index < static_cast<int>(children.size()) ? children[index] : nullptr;
}

int FormAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<QAccessibleInterface*> children = Children();
    const auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

QAccessibleInterface* FormAccessible::childAt(int x, int y) const {
    // The topmost control under the point is the one the user sees there.
    const std::vector<QAccessibleInterface*> children = Children();
    const auto found = std::find_if(children.rbegin(), children.rend(), [x, y](QAccessibleInterface* child) {
        return !child->state().invisible && child->rect().contains(x, y);
    });
    return found == children.rend() ? nullptr : *found;
}

} // namespace forms
