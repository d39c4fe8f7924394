#include "ClassRegistry.h"

#include "ClassInfo.h"
#include "Exception.h"
#include "SameText.h"
#include "TCGauge.h"
#include "TLabel.h"
#include "TShape.h"
#include "TTimer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace forms {

namespace {

std::vector<const ClassInfo*>& Classes() {
    // Built on first use, so no order of static initialisation matters.
    static std::vector<const ClassInfo*> classes{&TTimer::StaticClass(), &TLabel::StaticClass(),
                                                 &TShape::StaticClass(), &TCGauge::StaticClass()};
    return classes;
}

} // namespace

void ClassRegistry::Register(const ClassInfo& info) {
    if (const ClassInfo* known = Find(info.name)) {
        if (known == &info)
            return;
        throw Exception("A class named " + std::string(info.name) + " is already registered");
    }
    Classes().push_back(&info);
}

const ClassInfo* ClassRegistry::Find(std::string_view name) {
    const auto& classes = Classes();
    auto it = std::find_if(classes.begin(), classes.end(),
                           [name](const ClassInfo* c) { return SameText(c->name, name); });
    return it == classes.end() ? nullptr : *it;
}

} // namespace forms
