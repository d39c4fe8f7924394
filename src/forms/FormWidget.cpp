#include "FormWidget.h"

#include "TApplication.h"
#include "TControl.h"
#include "TForm.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace forms {

FormWidget::FormWidget(TForm& form) : QWidget(nullptr), form_(form) {
    // Every pixel is painted by us, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FormWidget::event(QEvent* event) {
    try {
        return QWidget::event(event);
    } catch (...) {
        HandleCurrentException();
        return true;
    }
}

void FormWidget::paintEvent(QPaintEvent* event) {
    std::exception_ptr failure;
    {
        QPainter painter(this);
        try {
            painter.fillRect(event->rect(), ToQColor(form_.Color()));
            PaintControls(painter, event->rect());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The report runs a modal loop; it must not do so inside a paint of this window.
    if (failure)
        HandleExceptionLater(failure);
}

void FormWidget::PaintControls(QPainter& painter, const QRect& area) {
    for (TControl* control : form_.Controls()) {
        const QRect bounds = control->BoundsRect();
        if (!control->Visible() || !bounds.intersects(area))
            continue;
        painter.save();
        painter.setClipRect(bounds.intersected(area));
        painter.translate(bounds.topLeft());
        control->Paint(painter);
        painter.restore();
    }
}

void FormWidget::closeEvent(QCloseEvent* event) {
    event->accept();
    if (TApplication* application = Application(); application && application->MainForm() == &form_)
        application->Terminate();
}

} // namespace forms
