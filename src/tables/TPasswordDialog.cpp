#include "TPasswordDialog.h"

#include "DialogLook.h"
#include "Secret.h"
#include "TSession.h"
#include "forms/TApplication.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tables {

namespace {

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Return always means OK, whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TPasswordDialog::TPasswordDialog(TSession& session, QWidget* parent)
    : QDialog(parent), session_(session), modal_(forms::Application()) {
    setWindowTitle(QStringLiteral("Enter password"));

    auto* group = new QGroupBox(QStringLiteral("Password"), this);
    edit_ = new QLineEdit(group);
    MakePasswordEdit(*edit_);
    add_ = Button(QStringLiteral("&Add"), group);
    remove_ = Button(QStringLiteral("&Remove"), group);
    remove_all_ = Button(QStringLiteral("Re&move all"), group);
    ok_ = Button(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    cancel_ = Button(QStringLiteral("Cancel"), this);

    auto* group_buttons = new QHBoxLayout;
    group_buttons->addWidget(add_);
    group_buttons->addWidget(remove_);
    group_buttons->addWidget(remove_all_);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(edit_);
    group_layout->addLayout(group_buttons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(edit_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
    connect(remove_all_, &QPushButton::clicked, this, [this] { RemoveAll(); });
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    UpdateButtons();
    edit_->setFocus();
    FixAndCentre(*this);
}

TPasswordDialog::~TPasswordDialog() {
    Secret::WipeEdit(*edit_);
}

void TPasswordDialog::UpdateButtons() {
    bool has_text = !edit_->text().isEmpty();
    add_->setEnabled(has_text);
    remove_->setEnabled(has_text);
    ok_->setEnabled(has_text || added_);
}

bool TPasswordDialog::AddEditText() {
    Secret password;
    Secret::AssignUtf8(password, edit_->text());
    try {
        session_.AddPassword(password.View());
    } catch (const forms::Exception& error) {
        Report(error);
        return false;
    }
    added_ = true;
    return true;
}

void TPasswordDialog::Add() {
    if (edit_->text().isEmpty() || !AddEditText())
        return;
    Secret::WipeEdit(*edit_);
    edit_->setFocus();
}

void TPasswordDialog::Remove() {
    Secret password;
    Secret::AssignUtf8(password, edit_->text());
    session_.RemovePassword(password.View());
    Secret::WipeEdit(*edit_);
    edit_->setFocus();
}

void TPasswordDialog::RemoveAll() {
    session_.RemoveAllPasswords();
}

void TPasswordDialog::Ok() {
    if (!edit_->text().isEmpty() && !AddEditText())
        return;
    Secret::WipeEdit(*edit_);
    accept();
}

void TPasswordDialog::Report(const forms::Exception& error) {
    if (forms::Application())
        modal_.Report(error);
    else
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.Message()));
}

} // namespace tables
