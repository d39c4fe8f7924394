#pragma once

#include "TColor.h"
#include "TControl.h"

#include <QImage>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

namespace forms {

class AccessibleHandle;
class GaugePicture;

// A bar gauge showing Progress between MinValue and MaxValue, with its whole-number
// percentage as text. It paints every pixel of its rectangle, composing the picture
// off-screen first. The value setters redraw the gauge's picture at once, as their
// rules say; the window shows it with its next paint, one frame for all that changed.
class TCGauge : public TControl {
public:
    enum class TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar };
    enum class TBorderStyle { bsNone, bsSingle };

    explicit TCGauge(TComponent* owner);
    ~TCGauge() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    std::int32_t MinValue() const { return min_value_; }
    std::int32_t MaxValue() const { return max_value_; }
    std::int32_t Progress() const { return progress_; }
    // 100 × (Progress − MinValue) / (MaxValue − MinValue) rounded down; 0 when the range is empty.
    int PercentDone() const;

    // An equal value changes nothing. Above MaxValue is refused with "Value must be
    // between %d and %d" (the lowest value and MaxValue − 1); otherwise it is set,
    // Progress raised to it if below, and redrawn.
    void SetMinValue(std::int32_t value);
    // 0 is ignored. Below MinValue is refused with "Value must be between %d and %d"
    // (MinValue + 1 and the highest value), the gauge unchanged. Otherwise it is set,
    // even when equal, Progress lowered to it if above, and the gauge redrawn at once.
    void SetMaxValue(std::int32_t value);
    // Clamped to MinValue..MaxValue; an equal value changes nothing; the gauge is
    // redrawn at once only when PercentDone changes. Never fails.
    void SetProgress(std::int32_t value);

    TColor ForeColor() const { return fore_color_; }
    void SetForeColor(TColor color);
    TColor BackColor() const { return back_color_; }
    void SetBackColor(TColor color);
    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind kind);
    bool ShowText() const { return show_text_; }
    void SetShowText(bool show);
    TBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TBorderStyle style);

    // The name assistive technology reads for the gauge, given by whoever knows what
    // the gauge stands for, such as the legend entry of its colour.
    const std::string& AccessibleName() const { return accessible_name_; }
    void SetAccessibleName(std::string name);

    // The picture as last composed, which every redraw brings up to date at once; null
    // before the first.
    QImage Picture() const;

    void Paint(QPainter& painter) override;
    bool Opaque() const override { return true; }
    // A progress bar with the gauge's values and percentage.
    QAccessibleInterface* AccessibleInterface() override;

private:
    // Composes the picture now and marks the gauge for the window's next paint.
    void Redraw();
    // The picture in the screen's pixels at `scale` of the gauge's.
    const QImage& ComposePicture(qreal scale);
    // Tells listeners of the values once the event that changed them has ended, so that
    // the changes of one tick (maximum, then progress) make one event with the values
    // they left, never one for a state that exists only half-way through the tick.
    void TellValueChanged();

    std::int32_t min_value_ = 0;
    std::int32_t max_value_ = 100;
    std::int32_t progress_ = 0;
    TColor fore_color_ = clBlack;
    TColor back_color_ = clWhite;
    TGaugeKind kind_ = TGaugeKind::gkHorizontalBar;
    bool show_text_ = true;
    TBorderStyle border_style_ = TBorderStyle::bsSingle;
    std::unique_ptr<GaugePicture> picture_;
    std::string accessible_name_;
    // Made when assistive technology first asks for the gauge.
    std::unique_ptr<AccessibleHandle> accessible_;
    // Receives the told change; it goes with the gauge, and a change not yet told with it.
    std::unique_ptr<QObject> teller_;
    bool telling_ = false;
};

} // namespace forms
