#pragma once

#include "TComponent.h"

#include <QRect>
#include <utility>

class QAccessibleInterface;
class QPainter;
class QWidget;

namespace forms {

class TForm;

// A drawn element of a form. It has no window of its own: the form paints its
// controls in their stacking order (the order they were created in), each one
// clipped to its own rectangle, and only ever in a paint event.
class TControl : public TComponent {
public:
    // A control owned by a form is drawn on that form.
    explicit TControl(TComponent* owner);
    ~TControl() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    TForm* Parent() const { return parent_; }

    int Left() const { return bounds_.x(); }
    int Top() const { return bounds_.y(); }
    int Width() const { return bounds_.width(); }
    int Height() const { return bounds_.height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height);
    // The rectangle within the form's client area.
    QRect BoundsRect() const { return bounds_; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Marks the control's rectangle for the form's next paint.
    void Invalidate();
    // Redraws the control's rectangle now, before returning.
    void Repaint();

    // Draws the control. The painter's origin is the control's top-left corner and
    // it is clipped to the control's rectangle.
    virtual void Paint(QPainter& painter) = 0;

    // True for a control that paints every pixel of its rectangle, so that nothing
    // beneath it need be drawn where it lies.
    virtual bool Opaque() const { return false; }

    // The form's font changed; controls that follow it take it over.
    virtual void ParentFontChanged() {}

    // How assistive technology reads the control, made when first asked for; null for
    // a control with nothing to read. Qt's accessibility cache holds the interface.
    virtual QAccessibleInterface* AccessibleInterface() { return nullptr; }

protected:
    // How many of the screen's pixels make one of the window's, where `painter` draws:
    // 2 on a screen of twice the pixels, whether the paint goes to the window or into a
    // picture of it.
    static qreal DeviceScale(QPainter& painter);
    // The native window the control is drawn in, or null while it has none.
    QWidget* Window() const;
    // Sets a look setting; a changed one marks the control for the next paint.
    template <class T> void SetLook(T& field, T value) {
        if (field == value)
            return;
        field = std::move(value);
        Invalidate();
    }

private:
    void InvalidateRect(const QRect& rect);

    TForm* parent_;
    QRect bounds_;
    bool visible_ = true;
};

} // namespace forms
