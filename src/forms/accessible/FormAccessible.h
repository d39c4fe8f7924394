#pragma once

#include <QAccessibleWidget>
#include <vector>

namespace forms {

class FormWidget;
class TForm;

// A form's window as assistive technology reads it: a window named by its caption
// whose children are the drawn controls that have something to read, in stacking order.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWidget& widget);

    // Qt's factory of accessible interfaces for a form's window: this class for a form's
    // window, null for anything else. The window installs it (FormWidget).
    static QAccessibleInterface* Factory(const QString& class_name, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    std::vector<QAccessibleInterface*> Children() const;

    TForm& form_;
};

} // namespace forms
