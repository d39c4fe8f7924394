// The form's window look: frame, size and place on the screen.
#include "Exception.h"
#include "TApplication.h"
#include "TForm.h"
#include "frame/FrameLayout.h"
#include "frame/WindowFrame.h"
#include "platform/FormWidget.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace forms {

void TForm::ApplyBorder() {
    TApplication* application = Application();
    own_frame_ = FrameLayout::Frames(border_style_) && application && application->FormsDrawFrames();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    const bool tool =
        border_style_ == TBorderStyle::bsToolWindow || border_style_ == TBorderStyle::bsSizeToolWin;
    const bool dialog = border_style_ == TBorderStyle::bsDialog;
    if (tool)
        flags |= Qt::Tool;
    if (border_style_ == TBorderStyle::bsNone || own_frame_) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (border_icons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if ((border_icons_ & biMinimize) && !dialog && !tool)
                flags |= Qt::WindowMinimizeButtonHint;
            if ((border_icons_ & biMaximize) && !dialog && !tool)
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    const bool shown = widget_->isVisible();
    widget_->setWindowFlags(flags);
    ApplyClientSize();
    if (shown)
        widget_->show();
}

void TForm::ApplyClientSize() {
    if (own_frame_) {
        FrameLayout layout(QSize(client_width_, client_height_), border_style_, border_icons_,
                           QFontMetrics(font_.ToQFont()).height());
        // The size declared to the compositor is the size drawn: frame and client area.
        widget_->setFixedSize(layout.WindowSize());
        if (frame_)
            frame_->SetLayout(std::move(layout));
        else
            frame_ = std::make_unique<WindowFrame>(*widget_, std::move(layout));
        return;
    }
    frame_.reset();
    const bool sizeable =
        border_style_ == TBorderStyle::bsSizeable || border_style_ == TBorderStyle::bsSizeToolWin;
    if (sizeable) {
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget_->resize(client_width_, client_height_);
    } else {
        widget_->setFixedSize(client_width_, client_height_);
    }
}

void TForm::ApplyPosition() {
    switch (position_) {
    case TPosition::poDesigned:
    case TPosition::poDefaultSizeOnly:
        widget_->move(left_, top_);
        break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter:
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            widget_->move(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2);
        }
        break;
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
        break;
    }
}

void TForm::CreateWindowHandle() {
    widget_->winId();
    const QWindow* window = widget_->windowHandle();
    if (!window || !window->handle())
        throw Exception("Error creating window");
}

int TForm::FrameWidth() const {
    if (frame_)
        return frame_->Layout().WindowSize().width() - client_width_;
    return widget_->frameGeometry().width() - widget_->width();
}
int TForm::FrameHeight() const {
    if (frame_)
        return frame_->Layout().WindowSize().height() - client_height_;
    return widget_->frameGeometry().height() - widget_->height();
}

int TForm::Width() const {
    return client_width_ + FrameWidth();
}
int TForm::Height() const {
    return client_height_ + FrameHeight();
}

void TForm::SetLeft(int left) {
    left_ = left;
    widget_->move(left_, top_);
}

void TForm::SetTop(int top) {
    top_ = top;
    widget_->move(left_, top_);
}

void TForm::SetWidth(int width) {
    SetClientWidth(width - FrameWidth());
}
void TForm::SetHeight(int height) {
    SetClientHeight(height - FrameHeight());
}

void TForm::SetClientWidth(int width) {
    if (width == client_width_)
        return;
    client_width_ = std::max(0, width);
    ApplyClientSize();
}

void TForm::SetClientHeight(int height) {
    if (height == client_height_)
        return;
    client_height_ = std::max(0, height);
    ApplyClientSize();
}

void TForm::SetBorderStyle(TBorderStyle style) {
    if (style == border_style_)
        return;
    border_style_ = style;
    ApplyBorder();
}

void TForm::SetBorderIcons(unsigned icons) {
    if (icons == border_icons_)
        return;
    border_icons_ = icons;
    ApplyBorder();
}

} // namespace forms
