#pragma once

#include "DesignTree.h"

#include <functional>
#include <memory>
#include <string_view>

namespace forms {

class TComponent;

// Builds a window's parts from a design tree. It sets the root's name and properties,
// then makes each nested object in design order through the class registry, with the
// root as its owner, and hands it back to whoever reads the design, to be taken as one of
// the root's components; its properties are set by name after that, so a part stays
// with its taker whatever fails later. Names are unique among the root's components. A property that fails is
// reported as "Error reading Name.Property: cause".
class DesignReader {
public:
    // One part made from the design, as the design names it.
    struct Made {
        std::string_view name;
        std::string_view class_name;
        int line = 0;
        std::unique_ptr<TComponent> component;
    };
    // Takes a part; it may refuse one with an EReadError.
    using Adopt = std::function<TComponent&(Made made)>;

    DesignReader(TComponent& root, Adopt adopt) : root_(root), adopt_(std::move(adopt)) {}

    void Read(const DesignObject& tree);

private:
    void ReadProperties(TComponent& component, const DesignObject& object);
    void ReadChildren(const DesignObject& object);

    TComponent& root_;
    Adopt adopt_;
};

} // namespace forms
