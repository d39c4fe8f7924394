// The properties a design may give a form.
#include "ClassInfo.h"
#include "DesignEnum.h"
#include "DesignValue.h"
#include "EventProperty.h"
#include "TForm.h"

namespace forms {

namespace {

TForm& AsForm(TComponent& c) {
    return static_cast<TForm&>(c);
}

constexpr DesignNames<TForm::TBorderStyle, 6> BorderStyles{{
    {"bsNone", TForm::TBorderStyle::bsNone},
    {"bsSingle", TForm::TBorderStyle::bsSingle},
    {"bsSizeable", TForm::TBorderStyle::bsSizeable},
    {"bsDialog", TForm::TBorderStyle::bsDialog},
    {"bsToolWindow", TForm::TBorderStyle::bsToolWindow},
    {"bsSizeToolWin", TForm::TBorderStyle::bsSizeToolWin},
}};

constexpr DesignNames<TForm::TBorderIcon, 4> BorderIcons{{
    {"biSystemMenu", TForm::biSystemMenu},
    {"biMinimize", TForm::biMinimize},
    {"biMaximize", TForm::biMaximize},
    {"biHelp", TForm::biHelp},
}};

constexpr DesignNames<TForm::TPosition, 8> Positions{{
    {"poDesigned", TForm::TPosition::poDesigned},
    {"poDefault", TForm::TPosition::poDefault},
    {"poDefaultPosOnly", TForm::TPosition::poDefaultPosOnly},
    {"poDefaultSizeOnly", TForm::TPosition::poDefaultSizeOnly},
    {"poScreenCenter", TForm::TPosition::poScreenCenter},
    {"poDesktopCenter", TForm::TPosition::poDesktopCenter},
    {"poMainFormCenter", TForm::TPosition::poMainFormCenter},
    {"poOwnerFormCenter", TForm::TPosition::poOwnerFormCenter},
}};

std::vector<PropertyInfo> FormProperties() {
    std::vector<PropertyInfo> p{
        {"Left", [](TComponent& c, const DesignValue& v) { AsForm(c).SetLeft(v.AsInteger()); }},
        {"Top", [](TComponent& c, const DesignValue& v) { AsForm(c).SetTop(v.AsInteger()); }},
        {"Width", [](TComponent& c, const DesignValue& v) { AsForm(c).SetWidth(v.AsInteger()); }},
        {"Height", [](TComponent& c, const DesignValue& v) { AsForm(c).SetHeight(v.AsInteger()); }},
        {"ClientWidth", [](TComponent& c, const DesignValue& v) { AsForm(c).SetClientWidth(v.AsInteger()); }},
        {"ClientHeight",
         [](TComponent& c, const DesignValue& v) { AsForm(c).SetClientHeight(v.AsInteger()); }},
        {"Caption", [](TComponent& c, const DesignValue& v) { AsForm(c).SetCaption(v.AsString()); }},
        {"Color", [](TComponent& c, const DesignValue& v) { AsForm(c).SetColor(ColorFromDesign(v)); }},
        {"BorderStyle",
         [](TComponent& c, const DesignValue& v) {
             AsForm(c).SetBorderStyle(EnumFromDesign(v, BorderStyles, "border style"));
         }},
        {"BorderIcons",
         [](TComponent& c, const DesignValue& v) {
             AsForm(c).SetBorderIcons(SetFromDesign(v, BorderIcons, "border icon"));
         }},
        {"Position",
         [](TComponent& c, const DesignValue& v) {
             AsForm(c).SetPosition(EnumFromDesign(v, Positions, "position"));
         }},
        {"OldCreateOrder",
         [](TComponent& c, const DesignValue& v) { AsForm(c).SetOldCreateOrder(v.AsBoolean()); }},
        {"PixelsPerInch",
         [](TComponent& c, const DesignValue& v) { AsForm(c).SetPixelsPerInch(v.AsInteger()); }},
        {"TextHeight", [](TComponent& c, const DesignValue& v) { AsForm(c).SetTextHeight(v.AsInteger()); }},
        {"Visible", [](TComponent& c, const DesignValue& v) { AsForm(c).SetVisible(v.AsBoolean()); }},
        {"OnCreate",
         [](TComponent& c, const DesignValue& v) { AsForm(c).SetOnCreate(HandlerFromDesign(c, v)); }},
    };
    TFont::AddProperties<TForm>(p);
    return p;
}

} // namespace

const ClassInfo& TForm::StaticClass() {
    static const ClassInfo info{"TForm", &TComponent::StaticClass(), nullptr, FormProperties()};
    return info;
}

} // namespace forms
