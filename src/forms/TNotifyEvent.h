#pragma once

#include <functional>

namespace forms {

class TComponent;

// A handler of a plain event: it learns only which component raised it.
using TNotifyEvent = std::function<void(TComponent* sender)>;

} // namespace forms
