/*
 * Paints a figure that fills the control, or a centred square part of it for the equal-sided
 * kinds. Paint settles that area first, then takes one of two routes: rectangles and squares are
 * built from filled pixel blocks in PaintRectangle, while ellipses and rounded figures are stroked
 * by the painter. The setters, which the design's property table also calls, hand their values to
 * SetLook, and both routes read the resulting pen and brush fields.
 */
#include "TShape.h"

#include "ClassInfo.h"
#include "DesignEnum.h"
#include "Exception.h"

#include <QPainter>
#include <algorithm>

namespace forms {

namespace {

// The cast is unchecked, so the setters in the property table must be given a TShape.
TShape& AsShape(TComponent& c) {
    return static_cast<TShape&>(c);
}

constexpr DesignNames<TShape::TShapeType, 6> Shapes{{
    {"stRectangle", TShape::TShapeType::stRectangle},
    {"stSquare", TShape::TShapeType::stSquare},
    {"stRoundRect", TShape::TShapeType::stRoundRect},
    {"stRoundSquare", TShape::TShapeType::stRoundSquare},
    {"stEllipse", TShape::TShapeType::stEllipse},
    {"stCircle", TShape::TShapeType::stCircle},
}};
constexpr DesignNames<TShape::TBrushStyle, 2> BrushStyles{{
    {"bsSolid", TShape::TBrushStyle::bsSolid},
    {"bsClear", TShape::TBrushStyle::bsClear},
}};
constexpr DesignNames<TShape::TPenStyle, 2> PenStyles{{
    {"psSolid", TShape::TPenStyle::psSolid},
    {"psClear", TShape::TPenStyle::psClear},
}};

} // namespace

const ClassInfo& TShape::StaticClass() {
    static const ClassInfo info{
        "TShape",
        &TControl::StaticClass(),
        [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<TShape>(owner); },
        {
            {"Shape", [](TComponent& c,
                         const DesignValue& v) { AsShape(c).SetShape(EnumFromDesign(v, Shapes, "shape")); }},
            {"Brush.Color",
             [](TComponent& c, const DesignValue& v) { AsShape(c).SetBrushColor(ColorFromDesign(v)); }},
            {"Brush.Style",
             [](TComponent& c, const DesignValue& v) {
                 AsShape(c).SetBrushStyle(EnumFromDesign(v, BrushStyles, "brush style"));
             }},
            {"Pen.Color",
             [](TComponent& c, const DesignValue& v) { AsShape(c).SetPenColor(ColorFromDesign(v)); }},
            {"Pen.Width", [](TComponent& c, const DesignValue& v) { AsShape(c).SetPenWidth(v.AsInteger()); }},
            {"Pen.Style",
             [](TComponent& c, const DesignValue& v) {
                 AsShape(c).SetPenStyle(EnumFromDesign(v, PenStyles, "pen style"));
             }},
        }};
    return info;
}

void TShape::SetShape(TShapeType shape) {
    SetLook(shape_, shape);
}
void TShape::SetBrushColor(TColor color) {
    SetLook(brush_color_, color);
}
void TShape::SetBrushStyle(TBrushStyle style) {
    SetLook(brush_style_, style);
}
void TShape::SetPenColor(TColor color) {
    SetLook(pen_color_, color);
}
void TShape::SetPenStyle(TPenStyle style) {
    SetLook(pen_style_, style);
}

void TShape::SetPenWidth(int width) {
    // Checked before anything is stored, so a refused width leaves the old one in place. Zero is
    // allowed and gives no outline, as psClear does.
    if (width < 0)
        throw Exception("The width of a pen cannot be negative");
    SetLook(pen_width_, width);
}

void TShape::Paint(QPainter& painter) {
    QRect area(0, 0, Width(), Height());
    if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stRoundSquare ||
        shape_ == TShapeType::stCircle) {
        const int side = std::min(Width(), Height());
        // An odd leftover pixel goes to the right or bottom: a control 50 by 31 gets a side of 31
        // at x = 9, leaving 9 pixels on the left and 10 on the right.
        area = QRect((Width() - side) / 2, (Height() - side) / 2, side, side);
    }
    if (shape_ == TShapeType::stRectangle || shape_ == TShapeType::stSquare) {
        PaintRectangle(painter, area);
        return;
    }
    const int pen = pen_style_ == TPenStyle::psClear ? 0 : pen_width_;
    // Zero needs NoPen, because Qt draws a QPen of width 0 as a line one pixel wide.
    painter.setPen(pen > 0 ? QPen(ToQColor(pen_color_), pen) : QPen(Qt::NoPen));
    painter.setBrush(brush_style_ == TBrushStyle::bsSolid ? QBrush(ToQColor(brush_color_))
                                                          : QBrush(Qt::NoBrush));
    // A stroke is centred on its path, so the path moves in by half a pen to keep the outline
    // within the area. With a pen of 3 in an area 20 wide, the path runs from 1.5 to 18.5 and the
    // stroke from 0 to 20.
    const QRectF figure = QRectF(area).adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0);
    if (shape_ == TShapeType::stEllipse || shape_ == TShapeType::stCircle)
        painter.drawEllipse(figure);
    else
        painter.drawRoundedRect(figure, area.width() / 4.0, area.height() / 4.0);
}

void TShape::PaintRectangle(QPainter& painter, const QRect& area) {
    const int pen = pen_style_ == TPenStyle::psClear ? 0 : pen_width_;
    // An area 10 wide with a pen of 2 leaves pixels 2 to 7. One 4 wide would run from 2 to 1,
    // which isValid rejects.
    const QRect inside = area.adjusted(pen, pen, -pen, -pen);
    if (brush_style_ == TBrushStyle::bsSolid && inside.isValid())
        painter.fillRect(inside, ToQColor(brush_color_));
    // Without a pen the inside is the whole area, so the fill above has already finished the
    // figure.
    if (pen == 0)
        return;
    const QColor color = ToQColor(pen_color_);
    // An area no wider or taller than two pens is all outline, as the tick marks are.
    if (!inside.isValid()) {
        painter.fillRect(area, color);
        return;
    }
    // The outline: the outermost `pen` pixels on every side.
    painter.fillRect(QRect(area.left(), area.top(), area.width(), pen), color);
    // QRect::bottom() is the last row inside the area, hence the + 1: a height of 10 and a pen of
    // 2 give rows 8 and 9. The right side works the same way.
    painter.fillRect(QRect(area.left(), area.bottom() - pen + 1, area.width(), pen), color);
    painter.fillRect(QRect(area.left(), area.top(), pen, area.height()), color);
    painter.fillRect(QRect(area.right() - pen + 1, area.top(), pen, area.height()), color);
}

} // namespace forms
