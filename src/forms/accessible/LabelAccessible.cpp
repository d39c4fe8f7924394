#include "LabelAccessible.h"

#include "TLabel.h"

namespace forms {

LabelAccessible::LabelAccessible(TLabel& label) : ControlAccessible(label), label_(label) {}

QString LabelAccessible::text(QAccessible::Text type) const {
    return type == QAccessible::Name ? QString::fromStdString(label_.Caption()) : QString();
}

} // namespace forms
