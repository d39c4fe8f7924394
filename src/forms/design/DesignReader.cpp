#include "DesignReader.h"

#include "ClassInfo.h"
#include "ClassRegistry.h"
#include "Exception.h"
#include "SameText.h"
#include "TComponent.h"

namespace forms {

namespace {

std::string ReadingError(const std::string& component, const std::string& property,
                         const std::string& cause) {
    return "Error reading " + component + "." + property + ": " + cause;
}

// Ends a component's loading however the reading of its properties ends: a part that a
// failed read leaves behind still follows the changes made to it later.
class LoadingScope {
public:
    explicit LoadingScope(TComponent& component) : component_(component) { component_.BeginLoading(); }
    ~LoadingScope() { component_.EndLoading(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    TComponent& component_;
};

} // namespace

void DesignReader::Read(const DesignObject& tree) {
    root_.SetName(tree.name);
    ReadProperties(root_, tree);
    ReadChildren(tree);
}

void DesignReader::ReadProperties(TComponent& component, const DesignObject& object) {
    const ClassInfo& info = component.Class();
    const LoadingScope loading(component);
    for (const DesignProperty& property : object.properties) {
        const PropertyInfo* setter = info.FindProperty(property.name);
        // Either failure names the component and the property it was reading.
        try {
            if (!setter)
                throw EReadError::AtLine(property.value.Line(), "the class " + std::string(info.name) +
                                                                    " has no property " + property.name);
            setter->set(component, property.value);
        } catch (const std::exception& failure) {
            throw EReadError(ReadingError(object.name, property.name, failure.what()));
        }
    }
}

void DesignReader::ReadChildren(const DesignObject& object) {
    for (const DesignObject& child : object.children) {
        const ClassInfo* info = ClassRegistry::Find(child.class_name);
        if (!info || !info->create)
            throw EReadError::AtLine(child.line, "the class " + child.class_name + " of " + child.name +
                                                     " is not registered");
        if (root_.FindComponent(child.name) || SameText(child.name, root_.Name()))
            throw EReadError::AtLine(child.line, "a component named " + child.name + " already exists");
        std::unique_ptr<TComponent> made = info->create(&root_);
        made->SetName(child.name);
        TComponent& component = adopt_({child.name, child.class_name, child.line, std::move(made)});
        ReadProperties(component, child);
        ReadChildren(child);
    }
}

} // namespace forms
