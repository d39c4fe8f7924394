#include "TLoginDialog.h"

#include "DialogLook.h"
#include "Secret.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tables {

TLoginDialog::TLoginDialog(const QString& database_name, const QString& user_name, QWidget* parent)
    : QDialog(parent), modal_(forms::Application()) {
    setWindowTitle(QStringLiteral("Database Login"));

    database_ = new QLabel(database_name, this);
    database_->setTextFormat(Qt::PlainText);
    user_name_ = new QLineEdit(this);
    user_name_->setMaxLength(MaxLength);
    user_name_->setText(user_name);
    password_ = new QLineEdit(this);
    password_->setMaxLength(MaxLength);
    MakePasswordEdit(*password_);

    auto* user_label = new QLabel(QStringLiteral("&User Name:"), this);
    user_label->setBuddy(user_name_);
    auto* password_label = new QLabel(QStringLiteral("&Password:"), this);
    password_label->setBuddy(password_);

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Database:"), this), 0, 0);
    fields->addWidget(database_, 0, 1);
    fields->addWidget(user_label, 1, 0);
    fields->addWidget(user_name_, 1, 1);
    fields->addWidget(password_label, 2, 0);
    fields->addWidget(password_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    if (user_name_->text().isEmpty())
        user_name_->setFocus();
    else
        password_->setFocus();
    FixAndCentre(*this);
}

TLoginDialog::~TLoginDialog() {
    Secret::WipeEdit(*password_);
}

QString TLoginDialog::UserName() const {
    return user_name_->text();
}

void TLoginDialog::TakePassword(Secret& password) {
    Secret::AssignUtf8(password, password_->text());
    Secret::WipeEdit(*password_);
}

} // namespace tables
