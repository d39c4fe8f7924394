#include "FormAccessible.h"

#include "AccessibleHandle.h"
#include "FrameButtonAccessible.h"
#include "TControl.h"
#include "TForm.h"
#include "frame/WindowFrame.h"
#include "platform/FormWidget.h"

#include <algorithm>

namespace forms {

FormAccessible::FormAccessible(FormWidget& widget)
    : QAccessibleWidget(&widget, QAccessible::Window), widget_(widget), form_(widget.Form()) {}

FormAccessible::~FormAccessible() = default;

QAccessibleInterface* FormAccessible::Factory(const QString&, QObject* object) {
    auto* widget = dynamic_cast<FormWidget*>(object);
    return widget ? new FormAccessible(*widget) : nullptr;
}

std::vector<QAccessibleInterface*> FormAccessible::Children() const {
    // The buttons of the form's own frame come first, as they stand above the client area.
    std::vector<QAccessibleInterface*> children = FrameButtons();
    for (TControl* control : form_.Controls()) {
        if (QAccessibleInterface* interface = control->AccessibleInterface())
            children.push_back(interface);
    }
    return children;
}

std::vector<QAccessibleInterface*> FormAccessible::FrameButtons() const {
    std::vector<FramePart> parts;
    if (const WindowFrame* frame = form_.Frame()) {
        for (const FrameLayout::Button& button : frame->Layout().Buttons())
            parts.push_back(button.part);
    }
    if (parts != frame_parts_) {
        frame_buttons_.clear();
        for (std::size_t i = 0; i < parts.size(); ++i)
            frame_buttons_.push_back(std::make_unique<AccessibleHandle>());
        frame_parts_ = parts;
    }
    std::vector<QAccessibleInterface*> buttons;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        FramePart part = parts[i];
        buttons.push_back(frame_buttons_[i]->Get(
            [this, part] { return std::make_unique<FrameButtonAccessible>(widget_, part); }));
    }
    return buttons;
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
