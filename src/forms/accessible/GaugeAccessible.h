#pragma once

#include "ControlAccessible.h"

namespace forms {

class TCGauge;

// A gauge as assistive technology reads it: a progress bar named by the gauge's
// accessible name, with its range and progress as values and its percentage as text.
class GaugeAccessible : public ControlAccessible, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(TCGauge& gauge);

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QString text(QAccessible::Text type) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    // A gauge follows what the window shows; it cannot be set from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0; }

private:
    TCGauge& gauge_;
};

} // namespace forms
