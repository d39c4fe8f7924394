#pragma once

#include "LeafAccessible.h"

namespace forms {

class TControl;

// What assistive technology reads of a drawn control, which has no window of its own:
// its place on the screen, its form as its parent, no children. A control's interface
// lives no longer than the control (see AccessibleHandle).
class ControlAccessible : public LeafAccessible {
public:
    explicit ControlAccessible(TControl& control) : control_(control) {}
    // Whoever holds an interface before the cache takes it may delete it.
    ~ControlAccessible() override = default;

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QRect rect() const override;
    QAccessible::State state() const override;

private:
    TControl& control_;
};

} // namespace forms
