#pragma once

#include "frame/FrameLayout.h"

#include <QAccessibleWidget>
#include <memory>
#include <vector>

namespace forms {

class AccessibleHandle;
class FormWidget;
class TForm;

// A form's window as assistive technology reads it: a window named by its caption
// whose children are the buttons of its own frame, where it draws one, then the drawn
// controls that have something to read, in stacking order.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWidget& widget);
    ~FormAccessible() override;

    // Qt's factory of accessible interfaces for a form's window: this class for a form's
    // window, null for anything else. The window installs it (FormWidget).
    static QAccessibleInterface* Factory(const QString& class_name, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    std::vector<QAccessibleInterface*> Children() const;
    // The interfaces of the own frame's buttons, made as first asked for; new ones when
    // the frame's buttons change.
    std::vector<QAccessibleInterface*> FrameButtons() const;

    FormWidget& widget_;
    TForm& form_;
    mutable std::vector<FramePart> frame_parts_;
    mutable std::vector<std::unique_ptr<AccessibleHandle>> frame_buttons_;
};

} // namespace forms
