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

    // Makes Qt ask this class for the interface of every form's window, for as long as
    // the current application lives; later calls for the same application do nothing.
    static void InstallFactory();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    std::vector<QAccessibleInterface*> Children() const;

    TForm& form_;
};

} // namespace forms
