#pragma once

#include "DesignValue.h"

#include <string>
#include <vector>

namespace forms {

struct DesignProperty {
    std::string name;
    DesignValue value;
};

// One `object Name: TClass ... end` block: its properties in the order given, then
// the objects nested in it, in design order.
struct DesignObject {
    std::string name;
    std::string class_name;
    int line = 0;
    std::vector<DesignProperty> properties;
    std::vector<DesignObject> children;
};

} // namespace forms
