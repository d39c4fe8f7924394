#include "TComponent.h"

#include <algorithm>
#include <cctype>

namespace forms {

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Move the last one out first, so that while it is being destroyed the
        // list no longer names it.
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    auto same = [name](const std::unique_ptr<TComponent>& c) {
        const std::string& n = c->Name();
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    auto it = std::find_if(components_.begin(), components_.end(), same);
    return it == components_.end() ? nullptr : it->get();
}

} // namespace forms
