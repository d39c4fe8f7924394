#pragma once

#include <QAccessible>
#include <QWidget>

namespace forms {

class TForm;

// The native window of a form. It paints the form's background and then its drawn
// parts in stacking order, and it is where the window's events reach our code: a
// failure in any of them is reported here and never passes into Qt. Its drawn parts have
// no widgets of their own, so assistive technology reads the window through the factory
// it is given, which Qt asks for the interface of every window.
class FormWidget : public QWidget {
public:
    FormWidget(TForm& form, QAccessible::InterfaceFactory accessible_factory);

    TForm& Form() const { return form_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PaintRegion(QPainter& painter, const QRegion& region);
    // Paints what lies in `area`, from the topmost part that hides all of it, if any.
    void PaintControls(QPainter& painter, const QRect& area);

    TForm& form_;
};

} // namespace forms
