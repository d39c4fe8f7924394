#include "TCGauge.h"

#include "ClassInfo.h"
#include "DesignEnum.h"
#include "Exception.h"
#include "accessible/AccessibleHandle.h"
#include "accessible/GaugeAccessible.h"
#include "paint/GaugePicture.h"

#include <limits>
#include <string>

namespace forms {

namespace {

TCGauge& AsGauge(TComponent& c) {
    return static_cast<TCGauge&>(c);
}

constexpr DesignNames<TCGauge::TGaugeKind, 3> Kinds{{
    {"gkText", TCGauge::TGaugeKind::gkText},
    {"gkHorizontalBar", TCGauge::TGaugeKind::gkHorizontalBar},
    {"gkVerticalBar", TCGauge::TGaugeKind::gkVerticalBar},
}};
constexpr DesignNames<TCGauge::TBorderStyle, 2> BorderStyles{{
    {"bsNone", TCGauge::TBorderStyle::bsNone},
    {"bsSingle", TCGauge::TBorderStyle::bsSingle},
}};

[[noreturn]] void RefuseValue(std::int64_t low, std::int64_t high) {
    throw Exception("Value must be between " + std::to_string(low) + " and " + std::to_string(high));
}

} // namespace

TCGauge::TCGauge(TComponent* owner) : TControl(owner), picture_(std::make_unique<GaugePicture>()) {}

TCGauge::~TCGauge() = default;

const ClassInfo& TCGauge::StaticClass() {
    static const ClassInfo info{
        "TCGauge",
        &TControl::StaticClass(),
        [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<TCGauge>(owner); },
        {
            {"Kind",
             [](TComponent& c, const DesignValue& v) {
                 AsGauge(c).SetKind(EnumFromDesign(v, Kinds, "gauge kind"));
             }},
            {"BorderStyle",
             [](TComponent& c, const DesignValue& v) {
                 AsGauge(c).SetBorderStyle(EnumFromDesign(v, BorderStyles, "border style"));
             }},
            {"ForeColor",
             [](TComponent& c, const DesignValue& v) { AsGauge(c).SetForeColor(ColorFromDesign(v)); }},
            {"BackColor",
             [](TComponent& c, const DesignValue& v) { AsGauge(c).SetBackColor(ColorFromDesign(v)); }},
            {"ShowText", [](TComponent& c, const DesignValue& v) { AsGauge(c).SetShowText(v.AsBoolean()); }},
            {"MinValue", [](TComponent& c, const DesignValue& v) { AsGauge(c).SetMinValue(v.AsInteger()); }},
            {"MaxValue", [](TComponent& c, const DesignValue& v) { AsGauge(c).SetMaxValue(v.AsInteger()); }},
            {"Progress", [](TComponent& c, const DesignValue& v) { AsGauge(c).SetProgress(v.AsInteger()); }},
        }};
    return info;
}

int TCGauge::PercentDone() const {
    const std::int64_t range = std::int64_t{max_value_} - min_value_;
    if (range == 0)
        return 0;
    const std::int64_t done = std::int64_t{progress_} - min_value_;
    // Both are kept non-negative by the setters, so the quotient is rounded down.
    return static_cast<int>(100 * done / range);
}

void TCGauge::SetMinValue(std::int32_t value) {
    if (value == min_value_)
        return;
    // A minimum equal to the maximum is taken, so the maximum itself is the highest allowed.
    if (value > max_value_)
        RefuseValue(std::numeric_limits<std::int32_t>::min(), max_value_);
    min_value_ = value;
    if (progress_ < value)
        progress_ = value;
    Redraw();
    TellValueChanged();
}

void TCGauge::SetMaxValue(std::int32_t value) {
    if (value == 0)
        return;
    if (value < min_value_)
        RefuseValue(std::int64_t{min_value_} + 1, std::numeric_limits<std::int32_t>::max());
    const bool changed = value != max_value_;
    max_value_ = value;
    if (progress_ > value)
        progress_ = value;
    Redraw();
    // The same maximum again redraws the gauge but changes nothing a listener could read.
    if (changed)
        TellValueChanged();
}

void TCGauge::SetProgress(std::int32_t value) {
    if (value < min_value_)
        value = min_value_;
    else if (value > max_value_)
        value = max_value_;
    if (value == progress_)
        return;
    const int before = PercentDone();
    progress_ = value;
    if (PercentDone() != before)
        Redraw();
    TellValueChanged();
}

void TCGauge::SetAccessibleName(std::string name) {
    if (name == accessible_name_)
        return;
    accessible_name_ = std::move(name);
    if (AccessibleHandle::Listening(Window()))
        AccessibleHandle::NameChanged(AccessibleInterface());
}

QAccessibleInterface* TCGauge::AccessibleInterface() {
    if (!accessible_)
        accessible_ = std::make_unique<AccessibleHandle>();
    return accessible_->Get([this] { return std::make_unique<GaugeAccessible>(*this); });
}

void TCGauge::TellValueChanged() {
    if (telling_ || !AccessibleHandle::Listening(Window()))
        return;
    if (!teller_)
        teller_ = std::make_unique<QObject>();
    telling_ = true;
    QMetaObject::invokeMethod(
        teller_.get(),
        [this] {
            telling_ = false;
            if (AccessibleHandle::Listening(Window()))
                AccessibleHandle::ValueChanged(AccessibleInterface(), progress_);
        },
        Qt::QueuedConnection);
}

void TCGauge::SetForeColor(TColor color) {
    SetLook(fore_color_, color);
}
void TCGauge::SetBackColor(TColor color) {
    SetLook(back_color_, color);
}
void TCGauge::SetKind(TGaugeKind kind) {
    SetLook(kind_, kind);
}
void TCGauge::SetShowText(bool show) {
    SetLook(show_text_, show);
}
void TCGauge::SetBorderStyle(TBorderStyle style) {
    SetLook(border_style_, style);
}

} // namespace forms
