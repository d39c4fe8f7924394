#include "TFont.h"

#include "DesignEnum.h"
#include "platform/FontFace.h"
#include "SameText.h"

#include <QFont>
#include <array>
#include <cmath>
#include <utility>

namespace forms {

namespace {

// Designs are laid out for a screen of 96 pixels per inch; the look of other
// resolutions is worked out when a window is built.
constexpr int DesignPixelsPerInch = 96;

} // namespace

template <class T> void TFont::Change(T& field, T value) {
    if (field == value)
        return;
    field = std::move(value);
    Changed();
}

void TFont::SetName(std::string name) {
    Change(name_, std::move(name));
}

void TFont::SetHeight(int height) {
    Change(height_, height);
}

int TFont::Size() const {
    // Points from pixels, to the nearest whole point; a negative height is a character height.
    return static_cast<int>(std::lround(-height_ * 72.0 / DesignPixelsPerInch));
}

void TFont::SetSize(int points) {
    SetHeight(-static_cast<int>(std::lround(points * DesignPixelsPerInch / 72.0)));
}

void TFont::SetStyles(unsigned styles) {
    Change(styles_, styles);
}

void TFont::SetColor(TColor color) {
    Change(color_, color);
}

void TFont::SetCharset(int charset) {
    Change(charset_, charset);
}

void TFont::Assign(const TFont& other) {
    if (*this == other)
        return;
    name_ = other.name_;
    height_ = other.height_;
    styles_ = other.styles_;
    color_ = other.color_;
    charset_ = other.charset_;
    Changed();
}

bool TFont::operator==(const TFont& other) const {
    return name_ == other.name_ && height_ == other.height_ && styles_ == other.styles_ &&
           color_ == other.color_ && charset_ == other.charset_;
}

void TFont::Changed() {
    drawn_.reset();
    if (on_change_)
        on_change_();
}

QFont TFont::ToQFont() const {
    if (drawn_)
        return *drawn_;
    // The face in use may stand in for the one named; it is drawn in whole pixels.
    QFont font = FontFace::Make(std::abs(height_), styles_ & fsBold,
                                FontFace::FamilyFor(QString::fromStdString(name_)));
    font.setItalic(styles_ & fsItalic);
    font.setUnderline(styles_ & fsUnderline);
    font.setStrikeOut(styles_ & fsStrikeOut);
    drawn_ = std::make_shared<const QFont>(font);
    return font;
}

unsigned TFont::StylesFromDesign(const DesignValue& value) {
    static constexpr DesignNames<Style, 4> Styles{{{"fsBold", fsBold},
                                                   {"fsItalic", fsItalic},
                                                   {"fsUnderline", fsUnderline},
                                                   {"fsStrikeOut", fsStrikeOut}}};
    return SetFromDesign(value, Styles, "font style");
}

int TFont::CharsetFromDesign(const DesignValue& value) {
    if (value.GetKind() == DesignValue::Kind::Integer) {
        const int charset = value.AsInteger();
        if (charset < 0 || charset > 255)
            value.Fail("a character set number must lie between 0 and 255");
        return charset;
    }
    static constexpr std::array<std::pair<std::string_view, int>, 6> Charsets{{{"ANSI_CHARSET", 0},
                                                                               {"DEFAULT_CHARSET", 1},
                                                                               {"SYMBOL_CHARSET", 2},
                                                                               {"TURKISH_CHARSET", 162},
                                                                               {"EASTEUROPE_CHARSET", 238},
                                                                               {"OEM_CHARSET", 255}}};
    const std::string& name = value.AsIdentifier();
    for (const auto& [known, charset] : Charsets) {
        if (SameText(known, name))
            return charset;
    }
    value.Fail("unknown character set " + name);
}

} // namespace forms
