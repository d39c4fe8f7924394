#pragma once

#include "TColor.h"
#include "TControl.h"
#include "TFont.h"

#include <memory>
#include <string>

namespace forms {

class AccessibleHandle;
class LabelPicture;

// One line of text. Unless AutoSize is off it sizes itself to its text; its font
// follows the form's until the label is given a font of its own.
class TLabel : public TControl {
public:
    enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TLabel(TComponent* owner);
    ~TLabel() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    const std::string& Caption() const { return caption_; }
    // The same text changes nothing; another text is marked for the next paint.
    void SetCaption(std::string caption);
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    bool ParentFont() const { return parent_font_; }
    void SetParentFont(bool parent_font);

    void Paint(QPainter& painter) override;
    void ParentFontChanged() override;
    // Static text named by the caption.
    QAccessibleInterface* AccessibleInterface() override;

protected:
    // A label read from a design sizes itself once, to its final text and font.
    void Loaded() override { AdjustBounds(); }

private:
    void FontChanged();
    void AdjustBounds();

    std::string caption_;
    bool auto_size_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool transparent_ = false;
    TColor color_ = clBtnFace;
    TFont font_;
    bool parent_font_ = true;
    bool taking_parent_font_ = false;
    std::unique_ptr<LabelPicture> picture_;
    // Made when assistive technology first asks for the label.
    std::unique_ptr<AccessibleHandle> accessible_;
};

} // namespace forms
