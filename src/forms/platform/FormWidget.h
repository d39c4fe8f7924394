#pragma once

#include <QAccessible>
#include <QWidget>
#include <functional>

namespace forms {

class TForm;

// The native window of a form. It paints the form's background and then its drawn
// parts in stacking order, and it is where the window's events reach our code: a
// failure in any of them is reported here and never passes into Qt. Its drawn parts have
// no widgets of their own, so assistive technology reads the window through the factory
// it is given, which Qt asks for the interface of every window.
// A frame that the form draws itself lies around the client area, which the form's
// parts are drawn in as ever; the frame is painted only where a paint reaches beyond it.
class FormWidget : public QWidget {
public:
    // Paints what of the frame lies in an area of the window.
    using FramePaint = std::function<void(QPainter& painter, const QRect& area)>;

    FormWidget(TForm& form, QAccessible::InterfaceFactory accessible_factory);

    TForm& Form() const { return form_; }

    // The client area lies at `client` within the window, and `paint` draws the frame
    // around it; an empty `paint` leaves the window without a frame of its own.
    void SetFrame(const QRect& client, FramePaint paint);
    // Where the client area's top-left corner lies in the window.
    QPoint ClientOrigin() const { return client_.topLeft(); }
    // Marks a rectangle of the client area for the next paint, or repaints it now.
    void UpdateClient(const QRect& rect) { update(rect.translated(client_.topLeft())); }
    void RepaintClient(const QRect& rect) { repaint(rect.translated(client_.topLeft())); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Paints the client area's part of `region`, which is in the window's coordinates.
    void PaintRegion(QPainter& painter, const QRegion& region);
    // Paints what lies in `area` of the client area, from the topmost part that hides all
    // of it, if any.
    void PaintControls(QPainter& painter, const QRect& area);

    TForm& form_;
    // Empty without a frame of the form's own: then the client area is the window.
    QRect client_;
    FramePaint frame_paint_;
};

} // namespace forms
