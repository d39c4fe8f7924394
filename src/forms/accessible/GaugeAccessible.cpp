#include "GaugeAccessible.h"

#include "paint/GaugePicture.h"
#include "TCGauge.h"

namespace forms {

GaugeAccessible::GaugeAccessible(TCGauge& gauge) : ControlAccessible(gauge), gauge_(gauge) {}

QString GaugeAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name:
        return QString::fromStdString(gauge_.AccessibleName());
    case QAccessible::Value:
        return GaugePicture::PercentText(gauge_.PercentDone());
    default:
        return {};
    }
}

void* GaugeAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
}

QVariant GaugeAccessible::currentValue() const {
    return gauge_.Progress();
}

QVariant GaugeAccessible::maximumValue() const {
    return gauge_.MaxValue();
}

QVariant GaugeAccessible::minimumValue() const {
    return gauge_.MinValue();
}

} // namespace forms
