#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace forms {

class DesignValue;
class TComponent;

// A property that a design may set: its name (nested ones such as "Font.Name" are
// plain entries) and the function that sets it on a component of the owning class.
struct PropertyInfo {
    std::string_view name;
    void (*set)(TComponent&, const DesignValue&);
};

// A class as designs know it: its name, its parent (whose properties it inherits),
// how to create one (null for classes a design cannot create) and its own properties.
struct ClassInfo {
    std::string_view name;
    const ClassInfo* parent;
    std::unique_ptr<TComponent> (*create)(TComponent* owner);
    std::vector<PropertyInfo> properties;

    // The property of that name, this class's own first, then its parents'; null if none.
    const PropertyInfo* FindProperty(std::string_view property) const;
};

} // namespace forms
