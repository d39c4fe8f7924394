#include "EventProperty.h"

#include "DesignValue.h"
#include "TForm.h"

namespace forms {

TNotifyEvent HandlerFromDesign(TComponent& component, const DesignValue& value) {
    const std::string& name = value.AsIdentifier();
    for (TComponent* c = &component; c; c = c->Owner()) {
        if (auto* form = dynamic_cast<TForm*>(c)) {
            if (TNotifyEvent handler = form->FindHandler(name))
                return handler;
            value.Fail("the form " + form->Name() + " has no handler " + name);
        }
    }
    value.Fail("no form to find the handler " + name + " in");
}

} // namespace forms
