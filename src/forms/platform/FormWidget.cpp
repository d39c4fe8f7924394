#include "FormWidget.h"

#include "TApplication.h"
#include "TControl.h"
#include "TForm.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace forms {

FormWidget::FormWidget(TForm& form, QAccessible::InterfaceFactory accessible_factory)
    : QWidget(nullptr), form_(form) {
    // Every pixel is painted by us, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt drops its factories with the application that had them, so a flag kept for the
    // process would leave the windows of a later application unread. Qt takes the same
    // factory only once, so installing it for every window costs a look at a short list.
    if (accessible_factory)
        QAccessible::installFactory(accessible_factory);
}

void FormWidget::SetFrame(const QRect& client, FramePaint paint) {
    client_ = paint ? client : QRect();
    frame_paint_ = std::move(paint);
    update();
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
            if (!frame_paint_) {
                PaintRegion(painter, event->region());
            } else {
                // The client area first, then the frame over anything of it that reaches
                // beyond the client area.
                const QRegion inside = event->region() & client_;
                if (!inside.isEmpty())
                    PaintRegion(painter, inside);
                const QRect bounds = event->region().boundingRect();
                if (!client_.contains(bounds)) {
                    painter.resetTransform();
                    painter.setClipping(false);
                    frame_paint_(painter, bounds);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The report runs a modal loop; it must not do so inside a paint of this window.
    if (failure)
        HandleExceptionLater(failure);
}

void FormWidget::PaintRegion(QPainter& painter, const QRegion& region) {
    // The region's rectangles are painted one by one, each clipped to itself, so that
    // nothing an opaque part hides within a rectangle is drawn: the parts that a refresh
    // redraws, the gauges, each cover a rectangle of their own, where the bounds of them
    // all would take in the background beneath and between them. A region of many
    // rectangles, such as an expose through other windows, is painted in its bounds.
    constexpr int MostRectanglesApart = 8;
    const QPoint origin = client_.topLeft();
    if (region.rectCount() <= 1 || region.rectCount() > MostRectanglesApart) {
        PaintControls(painter, region.boundingRect().translated(-origin));
        return;
    }
    for (const QRect& rect : region) {
        // The clip is given in the window's own coordinates, not a part's.
        painter.resetTransform();
        painter.setClipRect(rect);
        PaintControls(painter, rect.translated(-origin));
    }
}

void FormWidget::PaintControls(QPainter& painter, const QRect& area) {
    // What lies beneath a control that paints every pixel of the whole area cannot show,
    // so drawing starts with that control: a gauge's redraw draws it and what lies above.
    const std::vector<TControl*>& controls = form_.Controls();
    auto bottom = controls.begin();
    bool covered = false;
    for (auto it = controls.end(); it != controls.begin() && !covered;) {
        --it;
        covered = (*it)->Visible() && (*it)->Opaque() && (*it)->BoundsRect().contains(area);
        if (covered)
            bottom = it;
    }
    const QPoint origin = client_.topLeft();
    if (!covered)
        painter.fillRect(area.translated(origin), ToQColor(form_.Color()));
    for (auto it = bottom; it != controls.end(); ++it) {
        TControl* control = *it;
        const QRect bounds = control->BoundsRect();
        if (!control->Visible() || !bounds.intersects(area))
            continue;
        // A part draws only inside its own rectangle, setting the pen and brush it uses,
        // and the paint is clipped to what is being redrawn; so a part needs no clip or
        // saved painter state of its own, which would cost more than most parts' drawing.
        painter.setTransform(
            QTransform::fromTranslate(bounds.left() + origin.x(), bounds.top() + origin.y()));
        control->Paint(painter);
    }
}

void FormWidget::closeEvent(QCloseEvent* event) {
    event->accept();
    if (TApplication* application = Application(); application && application->MainForm() == &form_)
        application->Terminate();
}

} // namespace forms
