#pragma once

#include "DesignTree.h"

namespace forms {

class TComponent;
class TForm;

// Builds a form from a design tree: sets the form's name and properties, then
// creates each nested object in design order through the class registry, owned by
// the form, fills the form's member field of that name and sets its properties by
// name. A property that fails is reported as "Error reading Name.Property: cause".
class DesignReader {
public:
    explicit DesignReader(TForm& root) : root_(root) {}

    void Read(const DesignObject& tree);

private:
    void ReadProperties(TComponent& component, const DesignObject& object);
    void ReadChildren(const DesignObject& object);

    TForm& root_;
};

} // namespace forms
