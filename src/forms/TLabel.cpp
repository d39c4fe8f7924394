#include "TLabel.h"

#include "ClassInfo.h"
#include "DesignEnum.h"
#include "TForm.h"
#include "accessible/AccessibleHandle.h"
#include "accessible/LabelAccessible.h"
#include "paint/LabelPicture.h"

#include <QFontMetrics>
#include <QPainter>

namespace forms {

namespace {

TLabel& AsLabel(TComponent& c) {
    return static_cast<TLabel&>(c);
}

constexpr DesignNames<TLabel::TAlignment, 3> Alignments{{
    {"taLeftJustify", TLabel::TAlignment::taLeftJustify},
    {"taRightJustify", TLabel::TAlignment::taRightJustify},
    {"taCenter", TLabel::TAlignment::taCenter},
}};

std::vector<PropertyInfo> LabelProperties() {
    std::vector<PropertyInfo> p{
        {"Caption", [](TComponent& c, const DesignValue& v) { AsLabel(c).SetCaption(v.AsString()); }},
        {"AutoSize", [](TComponent& c, const DesignValue& v) { AsLabel(c).SetAutoSize(v.AsBoolean()); }},
        {"Alignment",
         [](TComponent& c, const DesignValue& v) {
             AsLabel(c).SetAlignment(EnumFromDesign(v, Alignments, "alignment"));
         }},
        {"Transparent",
         [](TComponent& c, const DesignValue& v) { AsLabel(c).SetTransparent(v.AsBoolean()); }},
        {"Color", [](TComponent& c, const DesignValue& v) { AsLabel(c).SetColor(ColorFromDesign(v)); }},
        {"ParentFont", [](TComponent& c, const DesignValue& v) { AsLabel(c).SetParentFont(v.AsBoolean()); }},
    };
    TFont::AddProperties<TLabel>(p);
    return p;
}

} // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner), picture_(std::make_unique<LabelPicture>()) {
    if (Parent())
        font_.Assign(Parent()->Font());
    font_.SetOnChange([this] { FontChanged(); });
    AdjustBounds();
}

TLabel::~TLabel() = default;

const ClassInfo& TLabel::StaticClass() {
    static const ClassInfo info{
        "TLabel", &TControl::StaticClass(),
        [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<TLabel>(owner); },
        LabelProperties()};
    return info;
}

void TLabel::SetCaption(std::string caption) {
    if (caption == caption_)
        return;
    caption_ = std::move(caption);
    AdjustBounds();
    Invalidate();
    if (AccessibleHandle::Listening(Window()))
        AccessibleHandle::NameChanged(AccessibleInterface());
}

QAccessibleInterface* TLabel::AccessibleInterface() {
    if (!accessible_)
        accessible_ = std::make_unique<AccessibleHandle>();
    return accessible_->Get([this] { return std::make_unique<LabelAccessible>(*this); });
}

void TLabel::SetAutoSize(bool auto_size) {
    if (auto_size == auto_size_)
        return;
    auto_size_ = auto_size;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment alignment) {
    SetLook(alignment_, alignment);
}

void TLabel::SetTransparent(bool transparent) {
    SetLook(transparent_, transparent);
}

void TLabel::SetColor(TColor color) {
    SetLook(color_, color);
}

// Turning this on takes the parent's font at once; turning it off keeps the current font.
void TLabel::SetParentFont(bool parent_font) {
    parent_font_ = parent_font;
    if (parent_font_)
        ParentFontChanged();
}

void TLabel::ParentFontChanged() {
    if (!parent_font_ || !Parent())
        return;
    // Tells FontChanged, reached through the change hook during Assign, that this font is the
    // parent's. Without it parent_font_ would turn false and later parent fonts would be ignored.
    taking_parent_font_ = true;
    font_.Assign(Parent()->Font());
    taking_parent_font_ = false;
}

void TLabel::FontChanged() {
    // A font given to the label itself is its own from then on.
    if (!taking_parent_font_)
        parent_font_ = false;
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds() {
    if (!auto_size_ || Loading())
        return;
    const QFontMetrics metrics(font_.ToQFont());
    const int width = metrics.horizontalAdvance(QString::fromStdString(caption_));
    // Right-aligned text keeps its right edge: at left 100 and width 50, a text 30 wide moves left
    // to 120, so the edge stays at 150. Centred text keeps its left edge, as left-aligned text
    // does.
    const int left = alignment_ == TAlignment::taRightJustify ? Left() + Width() - width : Left();
    // The height comes from the font alone, so an empty caption gives width 0 but still one line's
    // height.
    SetBounds(left, Top(), width, metrics.height());
}

void TLabel::Paint(QPainter& painter) {
    LabelPicture::Look look;
    look.font = font_.ToQFont();
    look.pen = ToQColor(font_.Color());
    if (!transparent_)
        look.back = ToQColor(color_);
    look.align = alignment_ == TAlignment::taCenter         ? LabelPicture::Align::Center
                 : alignment_ == TAlignment::taRightJustify ? LabelPicture::Align::Right
                                                            : LabelPicture::Align::Left;
    // Composed in the pixels of the screen the paint goes to, so that text is as large and
    // as sharp on a screen of twice the pixels as on one of the window's own.
    const QImage& image = picture_->Compose(caption_, QSize(Width(), Height()), look, DeviceScale(painter));
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

} // namespace forms
