#pragma once

#include "ControlAccessible.h"

namespace forms {

class TLabel;

// A label as assistive technology reads it: static text named by its caption.
class LabelAccessible : public ControlAccessible {
public:
    explicit LabelAccessible(TLabel& label);

    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QString text(QAccessible::Text type) const override;

private:
    TLabel& label_;
};

} // namespace forms
