#pragma once

#include "TNotifyEvent.h"

namespace forms {

class DesignValue;
class TComponent;

// The handler an event property names, such as OnTimer = Timer1Timer: looked up in
// the form that owns the component (or is it). Throws EReadError if there is none.
TNotifyEvent HandlerFromDesign(TComponent& component, const DesignValue& value);

} // namespace forms
