#include "TForm.h"

#include "Exception.h"
#include "SameText.h"
#include "TApplication.h"
#include "TControl.h"
#include "accessible/FormAccessible.h"
#include "design/DesignParser.h"
#include "design/DesignReader.h"
#include "frame/WindowFrame.h"
#include "platform/FormWidget.h"

#include <QFile>
#include <algorithm>

namespace forms {

TForm::TForm(TComponent* owner, std::string design)
    : TComponent(owner), design_(std::move(design)),
      widget_(std::make_unique<FormWidget>(*this, &FormAccessible::Factory)) {
    font_.SetOnChange([this] { FontChanged(); });
    ApplyBorder();
    ApplyClientSize();
}

TForm::~TForm() {
    // The native window goes first, with its frame, then the drawn parts last-created
    // first, then the other parts last-created first; all while this form is still whole.
    frame_.reset();
    widget_.reset();
    DestroyComponents([](const TComponent& c) { return dynamic_cast<const TControl*>(&c) != nullptr; });
    DestroyComponents();
}

void TForm::Create() {
    QFile file(QString::fromStdString(design_));
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError("Cannot read the design " + design_ + ": " + file.errorString().toStdString());
    const QByteArray text = file.readAll();
    CreateFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void TForm::CreateFromText(std::string_view text) {
    loading_ = true;
    try {
        DesignReader(*this, [this](DesignReader::Made made) -> TComponent& {
            TComponent* component = Insert(std::move(made.component));
            if (!AssignMember(made.name, component))
                throw EReadError::AtLine(made.line, "the form's member " + std::string(made.name) +
                                                        " cannot hold a " + std::string(made.class_name));
            return *component;
        }).Read(DesignParser::Parse(text));
        CheckMembersAssigned();
        ScaleToScreen();
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    DoCreate();
    CreateWindowHandle();
    if (visible_)
        SetVisible(true);
}

void TForm::DoCreate() {
    if (!on_create_)
        return;
    try {
        on_create_(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::PublishHandler(std::string name, TNotifyEvent handler) {
    handlers_.emplace_back(std::move(name), std::move(handler));
}

TNotifyEvent TForm::FindHandler(std::string_view name) const {
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [name](const auto& h) { return SameText(h.first, name); });
    return it == handlers_.end() ? TNotifyEvent() : it->second;
}

bool TForm::AssignMember(std::string_view name, TComponent* component) {
    auto it = std::find_if(members_.begin(), members_.end(),
                           [name](const Member& m) { return SameText(m.name, name); });
    return it == members_.end() || it->assign(component);
}

void TForm::CheckMembersAssigned() const {
    for (const Member& m : members_) {
        if (!m.assigned())
            throw EReadError(ComponentMessage(*this, "the design has no component " + m.name));
    }
}

QWidget* TForm::Widget() const {
    return widget_.get();
}

QPoint TForm::ClientOrigin() const {
    return widget_ ? widget_->ClientOrigin() : QPoint();
}

void TForm::InsertControl(TControl* control) {
    controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control) {
    std::erase(controls_, control);
}

void TForm::FontChanged() {
    for (TControl* control : controls_)
        control->ParentFontChanged();
    if (!widget_)
        return;
    // The caption is drawn in the form's font, and its line sets the frame's measures.
    if (own_frame_)
        ApplyClientSize();
    widget_->update();
}

void TForm::SetCaption(std::string caption) {
    if (caption == caption_)
        return;
    caption_ = std::move(caption);
    widget_->setWindowTitle(QString::fromStdString(caption_));
}

void TForm::SetColor(TColor color) {
    if (color == color_)
        return;
    color_ = color;
    widget_->update();
}

bool TForm::Visible() const {
    return loading_ ? visible_ : widget_->isVisible();
}

void TForm::SetVisible(bool visible) {
    visible_ = visible;
    // While the design is read the window only notes the wish; it is shown once built.
    if (loading_)
        return;
    if (visible) {
        if (!widget_->isVisible())
            ApplyPosition();
        widget_->show();
    } else {
        widget_->hide();
    }
}

void TForm::Close() {
    widget_->close();
}

} // namespace forms
