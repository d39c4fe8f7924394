#include "TComponent.h"

#include "ClassInfo.h"
#include "SameText.h"

#include <algorithm>

namespace forms {

TComponent::~TComponent() {
    DestroyComponents();
}

const ClassInfo& TComponent::StaticClass() {
    static const ClassInfo info{"TComponent", nullptr, nullptr, {}};
    return info;
}

void TComponent::DestroyComponents() {
    DestroyComponents([](const TComponent&) { return true; });
}

void TComponent::DestroyComponents(const std::function<bool(const TComponent&)>& which) {
    // Walk from the back; a component being destroyed may destroy others of ours
    // (through its own destructor), so the index is re-checked on every step.
    for (std::size_t i = components_.size(); i > 0; --i) {
        if (i > components_.size() || !which(*components_[i - 1]))
            continue;
        // Move it out first, so that while it is being destroyed the list no longer names it.
        std::unique_ptr<TComponent> victim = std::move(components_[i - 1]);
        components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        victim.reset();
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    auto it =
        std::find_if(components_.begin(), components_.end(),
                     [name](const std::unique_ptr<TComponent>& c) { return SameText(c->Name(), name); });
    return it == components_.end() ? nullptr : it->get();
}

std::string ComponentMessage(const TComponent& component, std::string_view text) {
    if (component.Name().empty())
        return std::string(text);
    std::string message;
    message.reserve(component.Name().size() + 2 + text.size());
    message.append(component.Name()).append(": ").append(text);
    return message;
}

} // namespace forms
