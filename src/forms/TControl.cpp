#include "TControl.h"

#include "ClassInfo.h"
#include "DesignValue.h"
#include "TForm.h"
#include "platform/FormWidget.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace forms {

TControl::TControl(TComponent* owner) : TComponent(owner), parent_(dynamic_cast<TForm*>(owner)) {
    if (parent_)
        parent_->InsertControl(this);
}

TControl::~TControl() {
    if (parent_) {
        InvalidateRect(bounds_);
        parent_->RemoveControl(this);
    }
}

const ClassInfo& TControl::StaticClass() {
    static const ClassInfo info{
        "TControl",
        &TComponent::StaticClass(),
        nullptr,
        {
            {"Left",
             [](TComponent& c, const DesignValue& v) { static_cast<TControl&>(c).SetLeft(v.AsInteger()); }},
            {"Top",
             [](TComponent& c, const DesignValue& v) { static_cast<TControl&>(c).SetTop(v.AsInteger()); }},
            {"Width",
             [](TComponent& c, const DesignValue& v) { static_cast<TControl&>(c).SetWidth(v.AsInteger()); }},
            {"Height",
             [](TComponent& c, const DesignValue& v) { static_cast<TControl&>(c).SetHeight(v.AsInteger()); }},
            {"Visible", [](TComponent& c,
                           const DesignValue& v) { static_cast<TControl&>(c).SetVisible(v.AsBoolean()); }},
        }};
    return info;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const QRect bounds(left, top, std::max(0, width), std::max(0, height));
    if (bounds == bounds_)
        return;
    // Both the place it leaves and the place it takes need drawing anew.
    InvalidateRect(bounds_);
    bounds_ = bounds;
    Invalidate();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    InvalidateRect(bounds_);
}

void TControl::Invalidate() {
    InvalidateRect(bounds_);
}

qreal TControl::DeviceScale(QPainter& painter) {
    // A window drawn into a picture of its own (QWidget::render) draws through a painter
    // whose device is the window; the engine's is the picture's.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1;
}

QWidget* TControl::Window() const {
    return parent_ ? parent_->Widget() : nullptr;
}

void TControl::Repaint() {
    if (FormWidget* widget = parent_ ? parent_->widget_.get() : nullptr)
        widget->RepaintClient(bounds_);
}

void TControl::InvalidateRect(const QRect& rect) {
    if (FormWidget* widget = parent_ ? parent_->widget_.get() : nullptr; widget && !rect.isEmpty())
        widget->UpdateClient(rect);
}

} // namespace forms
