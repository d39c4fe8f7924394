#include "TColor.h"

#include "DesignValue.h"
#include "SameText.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <utility>

namespace forms {

namespace {

constexpr std::array<std::pair<std::string_view, TColor>, 30> NamedColors{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
}};

QColor SystemColor(TColor color) {
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    // The platform has no colours of its own for title bars: the active one is drawn as
    // a selection is, an inactive one in the shades of a button's shadow and face.
    case clActiveCaption:
        return palette.color(QPalette::Highlight);
    case clCaptionText:
        return palette.color(QPalette::HighlightedText);
    case clInactiveCaption:
        return palette.color(QPalette::Dark);
    case clInactiveCaptionText:
        return palette.color(QPalette::Button);
    case clWindow:
        return palette.color(QPalette::Base);
    case clWindowFrame:
        return palette.color(QPalette::Shadow);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    case clHighlight:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    case clGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case clBtnText:
        return palette.color(QPalette::ButtonText);
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    default:
        return palette.color(QPalette::Button);
    }
}

} // namespace

QColor ToQColor(TColor color) {
    if (color & clSystemColor)
        return SystemColor(color);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor ColorFromDesign(const DesignValue& value) {
    if (value.GetKind() == DesignValue::Kind::Integer) {
        const std::int32_t rgb = value.AsInteger();
        if (rgb < 0 || rgb > 0xFFFFFF)
            value.Fail("a colour number must lie between 0 and 0xFFFFFF, not " + value.Describe());
        return rgb;
    }
    const std::string& name = value.AsIdentifier();
    for (const auto& [known, color] : NamedColors) {
        if (SameText(known, name))
            return color;
    }
    value.Fail("unknown colour " + name);
}

} // namespace forms
