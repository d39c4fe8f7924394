#pragma once

#include "ClassInfo.h"
#include "DesignValue.h"
#include "TColor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;

namespace forms {

// A font as designs describe it. Height below 0 is the character height in pixels,
// above 0 the height of the whole character cell; Size is the same in points at
// 96 pixels per inch. Whoever owns the font learns of every change through OnChange.
class TFont {
public:
    enum Style : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    unsigned Styles() const { return styles_; }
    void SetStyles(unsigned styles);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Charset() const { return charset_; }
    void SetCharset(int charset);

    // Takes over all of another font's settings, as one change.
    void Assign(const TFont& other);
    bool operator==(const TFont& other) const;

    void SetOnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }

    // The font to draw with. It is worked out on first use after a change and kept, since
    // every paint of a text asks for it.
    QFont ToQFont() const;

    // The design's entries "Font.Name", "Font.Height", ... for a class C whose Font() gives its font.
    template <class C> static void AddProperties(std::vector<PropertyInfo>& properties);

    static unsigned StylesFromDesign(const DesignValue& value);
    static int CharsetFromDesign(const DesignValue& value);

private:
    template <class T> void Change(T& field, T value);
    void Changed();

    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    unsigned styles_ = 0;
    TColor color_ = clWindowText;
    int charset_ = 1;
    std::function<void()> on_change_;
    mutable std::shared_ptr<const QFont> drawn_;
};

template <class C> void TFont::AddProperties(std::vector<PropertyInfo>& properties) {
    properties.push_back({"Font.Name", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetName(v.AsString());
                          }});
    properties.push_back({"Font.Height", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetHeight(v.AsInteger());
                          }});
    properties.push_back({"Font.Size", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetSize(v.AsInteger());
                          }});
    properties.push_back({"Font.Style", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetStyles(StylesFromDesign(v));
                          }});
    properties.push_back({"Font.Color", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetColor(ColorFromDesign(v));
                          }});
    properties.push_back({"Font.Charset", [](TComponent& c, const DesignValue& v) {
                              static_cast<C&>(c).Font().SetCharset(CharsetFromDesign(v));
                          }});
}

} // namespace forms
