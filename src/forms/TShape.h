#pragma once

#include "TColor.h"
#include "TControl.h"

namespace forms {

// A drawn figure: its outline in the pen, its inside in the brush. A rectangle's
// outline is its outermost pixels, so a shape 1 pixel wide or high is a line.
class TShape : public TControl {
public:
    enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
    enum class TBrushStyle { bsSolid, bsClear };
    enum class TPenStyle { psSolid, psClear };

    explicit TShape(TComponent* owner) : TControl(owner) {}

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TColor BrushColor() const { return brush_color_; }
    void SetBrushColor(TColor color);
    TBrushStyle BrushStyle() const { return brush_style_; }
    void SetBrushStyle(TBrushStyle style);
    TColor PenColor() const { return pen_color_; }
    void SetPenColor(TColor color);
    int PenWidth() const { return pen_width_; }
    void SetPenWidth(int width);
    TPenStyle PenStyle() const { return pen_style_; }
    void SetPenStyle(TPenStyle style);

    void Paint(QPainter& painter) override;

private:
    void PaintRectangle(QPainter& painter, const QRect& area);

    TShapeType shape_ = TShapeType::stRectangle;
    TColor brush_color_ = clWhite;
    TBrushStyle brush_style_ = TBrushStyle::bsSolid;
    TColor pen_color_ = clBlack;
    int pen_width_ = 1;
    TPenStyle pen_style_ = TPenStyle::psSolid;
};

} // namespace forms
