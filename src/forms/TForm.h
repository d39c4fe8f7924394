#pragma once

#include "TColor.h"
#include "TComponent.h"
#include "TFont.h"
#include "TNotifyEvent.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace forms {

class FormWidget;
class TControl;
class WindowFrame;

// A top-level window built from a design. A derived form publishes its member
// fields and its handlers in its constructor; Create() then reads the design,
// creating each part in design order with its designed properties, binds the
// handlers by name, raises OnCreate and creates the native window, still hidden.
class TForm : public TComponent {
public:
    enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
    enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
    enum class TPosition {
        poDesigned,
        poDefault,
        poDefaultPosOnly,
        poDefaultSizeOnly,
        poScreenCenter,
        poDesktopCenter,
        poMainFormCenter,
        poOwnerFormCenter
    };

    // `design` names the design to read: a Qt resource path such as ":/designs/Unit1.vdf"
    // or a file path.
    TForm(TComponent* owner, std::string design);
    ~TForm() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    // Builds the window from its design. A failure in the OnCreate handler is reported
    // and creation goes on; any other failure is thrown and leaves the form part-built.
    void Create();
    // The same, from design text in hand.
    void CreateFromText(std::string_view text);

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // The outer frame's position on the screen.
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetLeft(int left);
    void SetTop(int top);
    // Outer size (the frame included) and the client area's size.
    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    int ClientWidth() const { return client_width_; }
    int ClientHeight() const { return client_height_; }
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

    TBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TBorderStyle style);
    unsigned BorderIcons() const { return border_icons_; }
    void SetBorderIcons(unsigned icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    bool OldCreateOrder() const { return old_create_order_; }
    void SetOldCreateOrder(bool old_order) { old_create_order_ = old_order; }
    int PixelsPerInch() const { return pixels_per_inch_; }
    void SetPixelsPerInch(int ppi) { pixels_per_inch_ = ppi; }
    int TextHeight() const { return text_height_; }
    void SetTextHeight(int height) { text_height_ = height; }

    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    // Asks the window to close, as its close button does.
    void Close();

    const TNotifyEvent& OnCreate() const { return on_create_; }
    void SetOnCreate(TNotifyEvent handler) { on_create_ = std::move(handler); }

    // The handler the form published under that name; empty if none.
    TNotifyEvent FindHandler(std::string_view name) const;
    // Fills the member field published under that name, if any, with a component the
    // design made. False if the component's type does not fit.
    bool AssignMember(std::string_view name, TComponent* component);

    // The window itself, or null once it has been destroyed.
    QWidget* Widget() const;
    // Where the client area's top-left corner lies in the window: at (0, 0) but where the
    // form draws its own frame around it (FormFrame).
    QPoint ClientOrigin() const;
    // The frame the form draws itself, or null where the platform draws it.
    WindowFrame* Frame() const { return frame_.get(); }
    // The drawn parts in stacking order.
    const std::vector<TControl*>& Controls() const { return controls_; }

protected:
    template <class T> void PublishMember(std::string name, T*& field);
    void PublishHandler(std::string name, TNotifyEvent handler);

    // Raises OnCreate; a failure there is reported, not thrown.
    virtual void DoCreate();

private:
    friend class TControl;
    friend class FormWidget;

    struct Member {
        std::string name;
        std::function<bool(TComponent*)> assign;
        std::function<bool()> assigned;
    };

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void CheckMembersAssigned() const;
    void FontChanged();
    // Adapts the window, once, to the screen's resolution and the face in use.
    void ScaleToScreen();

    // The window's look: frame, size and place.
    void ApplyBorder();
    // Sizes the window to its client area, and to its own frame where it draws one.
    void ApplyClientSize();
    void ApplyPosition();
    void CreateWindowHandle();
    int FrameWidth() const;
    int FrameHeight() const;

    std::string design_;
    std::unique_ptr<FormWidget> widget_;
    // Made where the platform would give the window no frame of its style.
    std::unique_ptr<WindowFrame> frame_;
    std::vector<TControl*> controls_;
    std::vector<Member> members_;
    std::vector<std::pair<std::string, TNotifyEvent>> handlers_;

    std::string caption_;
    int left_ = 0;
    int top_ = 0;
    int client_width_ = 320;
    int client_height_ = 240;
    TColor color_ = clBtnFace;
    TFont font_;
    TBorderStyle border_style_ = TBorderStyle::bsSizeable;
    unsigned border_icons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = TPosition::poDefaultPosOnly;
    bool old_create_order_ = false;
    int pixels_per_inch_ = 96;
    int text_height_ = 13;
    bool visible_ = false;
    bool loading_ = false;
    // The window draws the form's own frame: the platform would give it none of its style.
    bool own_frame_ = false;
    TNotifyEvent on_create_;
};

template <class T> void TForm::PublishMember(std::string name, T*& field) {
    members_.push_back({std::move(name),
                        [&field](TComponent* component) {
                            field = dynamic_cast<T*>(component);
                            return field != nullptr;
                        },
                        [&field] { return field != nullptr; }});
}

} // namespace forms
