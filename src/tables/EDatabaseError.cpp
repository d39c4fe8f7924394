/*
 * Builds an error from the text that ComponentMessage makes for a component.
 */
#include "EDatabaseError.h"

#include "forms/TComponent.h"

namespace tables {

EDatabaseError EDatabaseError::For(const forms::TComponent& component, std::string_view text) {
    return EDatabaseError(forms::ComponentMessage(component, text));
}

} // namespace tables
