#pragma once

#include "forms/Exception.h"

#include <string>
#include <string_view>

namespace forms {
class TComponent;
}

namespace tables {

// A failure of the data-access components.
class EDatabaseError : public forms::Exception {
public:
    using forms::Exception::Exception;

    // An error raised on behalf of a component: "Name: text", or the text alone
    // when the component has no name.
    static EDatabaseError For(const forms::TComponent& component, std::string_view text);
};

} // namespace tables
