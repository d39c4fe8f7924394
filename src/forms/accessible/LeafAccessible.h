#pragma once

#include <QAccessibleInterface>

namespace forms {

// What every drawn part that assistive technology reads has in common: it has no
// object or window of Qt's own to stand for, no children, and nothing of it can be
// changed from outside. Its interface is valid for as long as it exists, since the one
// that owns it takes it out of Qt's cache before the part goes.
class LeafAccessible : public QAccessibleInterface {
public:
    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};

} // namespace forms
