#include "EDatabaseError.h"

#include "forms/TComponent.h"

namespace tables {

std::string EDatabaseError::ComponentMessage(const forms::TComponent& component, std::string_view text) {
    if (component.Name().empty())
        return std::string(text);
    std::string message = component.Name();
    message += ": ";
    message += text;
    return message;
}

EDatabaseError EDatabaseError::For(const forms::TComponent& component, std::string_view text) {
    return EDatabaseError(ComponentMessage(component, text));
}

} // namespace tables
