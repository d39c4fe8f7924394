#include "FrameLayout.h"

#include "platform/ScreenScale.h"

#include <algorithm>

namespace forms {

namespace {

// The frame's measures where the caption line is 13 pixels high, in pixels.
constexpr int BorderLines = 3;
constexpr int TitleBarHeight = 18;
constexpr int ButtonHeight = 14;
constexpr int ButtonWidth = 16;
constexpr int IconSize = 16;
// Gaps: around the buttons, and between the caption's text and what stands beside it.
constexpr int Gap = 2;

bool DialogOrTool(TForm::TBorderStyle style) {
    return style == TForm::TBorderStyle::bsDialog || style == TForm::TBorderStyle::bsToolWindow ||
           style == TForm::TBorderStyle::bsSizeToolWin;
}

} // namespace

bool FrameLayout::Frames(TForm::TBorderStyle style) {
    return style == TForm::TBorderStyle::bsSingle || style == TForm::TBorderStyle::bsDialog ||
           style == TForm::TBorderStyle::bsToolWindow;
}

std::vector<FramePart> FrameLayout::ButtonsFor(TForm::TBorderStyle style, unsigned border_icons) {
    std::vector<FramePart> buttons;
    if (!(border_icons & TForm::biSystemMenu))
        return buttons;
    if (!DialogOrTool(style)) {
        if (border_icons & TForm::biMinimize)
            buttons.push_back(FramePart::Minimize);
        if (border_icons & TForm::biMaximize)
            buttons.push_back(FramePart::Maximize);
    }
    buttons.push_back(FramePart::Close);
    return buttons;
}

bool FrameLayout::IconFor(TForm::TBorderStyle style, unsigned border_icons) {
    return (border_icons & TForm::biSystemMenu) && !DialogOrTool(style);
}

FrameLayout::FrameLayout(QSize client, TForm::TBorderStyle style, unsigned border_icons,
                         int caption_line_height) {
    const ScreenScale scale(caption_line_height);
    line_ = std::max(1, scale.Edge(1));
    const int border = BorderLines * line_;
    const int bar_height = std::max(scale.Edge(TitleBarHeight), 6 * line_);
    const int gap = Gap * line_;
    title_bar_ = QRect(border, border, client.width(), bar_height);
    // One line of the border's face parts the title bar from the client area.
    client_ = QRect(QPoint(border, title_bar_.bottom() + 1 + line_), client);

    // The buttons keep their shape as the bar grows: as high as the bar leaves room for
    // between two gaps, a little wider than high.
    const int button_height = bar_height - 2 * gap;
    const int button_width = button_height + (ButtonWidth - ButtonHeight) * line_;
    const std::vector<FramePart> parts = ButtonsFor(style, border_icons);
    // From the right: the close button, a gap, then the others side by side.
    int right = title_bar_.right() + 1 - gap;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (*it != FramePart::Close && it != parts.rbegin() && *(it - 1) == FramePart::Close)
            right -= gap;
        const QRect rect(right - button_width, title_bar_.top() + gap, button_width, button_height);
        buttons_.insert(buttons_.begin(), Button{*it, rect});
        right = rect.left();
    }

    int text_left = title_bar_.left() + gap;
    if (IconFor(style, border_icons)) {
        const int size = std::min(scale.Edge(IconSize), bar_height - 2 * line_);
        icon_ = QRect(title_bar_.left() + gap, title_bar_.top() + (bar_height - size) / 2, size, size);
        text_left = icon_.right() + 1 + gap;
    }
    const int text_right =
        buttons_.empty() ? title_bar_.right() + 1 - gap : buttons_.front().rect.left() - gap;
    caption_ = QRect(text_left, title_bar_.top(), std::max(0, text_right - text_left), bar_height);
}

QMargins FrameLayout::Margins() const {
    return QMargins(client_.left(), client_.top(), client_.left(), client_.left());
}

QRect FrameLayout::ButtonRect(FramePart part) const {
    const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                    [part](const Button& button) { return button.part == part; });
    return found == buttons_.end() ? QRect() : found->rect;
}

FramePart FrameLayout::PartAt(QPoint point) const {
    if (!QRect(QPoint(0, 0), WindowSize()).contains(point))
        return FramePart::Outside;
    if (client_.contains(point))
        return FramePart::Client;
    if (!title_bar_.contains(point))
        return FramePart::Border;
    for (const Button& button : buttons_) {
        if (button.rect.contains(point))
            return button.part;
    }
    return icon_.contains(point) ? FramePart::Icon : FramePart::Caption;
}

bool FrameLayout::operator==(const FrameLayout& other) const {
    const auto same_button = [](const Button& a, const Button& b) {
        return a.part == b.part && a.rect == b.rect;
    };
    return line_ == other.line_ && client_ == other.client_ && title_bar_ == other.title_bar_ &&
           icon_ == other.icon_ && caption_ == other.caption_ &&
           std::equal(buttons_.begin(), buttons_.end(), other.buttons_.begin(), other.buttons_.end(),
                      same_button);
}

} // namespace forms
