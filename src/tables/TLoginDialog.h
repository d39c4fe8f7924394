#pragma once

#include "forms/TApplication.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tables {

class Secret;

// "Database Login": asks for the user name and password of a database.
class TLoginDialog : public QDialog {
public:
    // Both edits take at most this many characters.
    static constexpr int MaxLength = 31;

    TLoginDialog(const QString& database_name, const QString& user_name, QWidget* parent = nullptr);
    ~TLoginDialog() override;

    QString UserName() const;
    // Moves the entered password into `password` and empties the edit, overwriting
    // its text first (Secret::WipeEdit), as the destructor does.
    void TakePassword(Secret& password);

    QLabel* DatabaseLabel() const { return database_; }
    QLineEdit* UserNameEdit() const { return user_name_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    // While the dialog exists it is on screen, waiting for the user.
    forms::TApplication::ModalScope modal_;
    QLabel* database_;
    QLineEdit* user_name_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace tables
