#include "ClassInfo.h"

#include "SameText.h"

namespace forms {

const PropertyInfo* ClassInfo::FindProperty(std::string_view property) const {
    for (const ClassInfo* c = this; c; c = c->parent) {
        for (const PropertyInfo& p : c->properties) {
            if (SameText(p.name, property))
                return &p;
        }
    }
    return nullptr;
}

} // namespace forms
