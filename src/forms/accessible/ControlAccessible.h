#pragma once

#include <QAccessibleInterface>

namespace forms {

class TControl;

// What assistive technology reads of a drawn control, which has no window of its own:
// its place on the screen, its form as its parent, no children. A control's interface
// lives no longer than the control (see AccessibleHandle).
class ControlAccessible : public QAccessibleInterface {
public:
    explicit ControlAccessible(TControl& control) : control_(control) {}
    // Whoever holds an interface before the cache takes it may delete it.
    ~ControlAccessible() override = default;

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QRect rect() const override;
    // Nothing in the window can be changed from outside.
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override;

private:
    TControl& control_;
};

} // namespace forms
