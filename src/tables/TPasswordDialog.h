#pragma once

#include "forms/TApplication.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace forms {
class Exception;
}

namespace tables {

class TSession;

// "Enter password": asks for the password of a protected table. Every password it
// takes goes straight to the session, which keeps it for all later opens; the dialog
// itself keeps none. Whenever it empties its edit it overwrites the text first;
// Secret::WipeEdit says what Qt may still hold of it.
class TPasswordDialog : public QDialog {
public:
    explicit TPasswordDialog(TSession& session, QWidget* parent = nullptr);
    ~TPasswordDialog() override;

    QLineEdit* PasswordEdit() const { return edit_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* RemoveAllButton() const { return remove_all_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void UpdateButtons();
    // Gives the edit's text to the session; false when the session refused it.
    bool AddEditText();
    void Add();
    void Remove();
    void RemoveAll();
    void Ok();
    void Report(const forms::Exception& error);

    TSession& session_;
    // While the dialog exists it is on screen, waiting for the user.
    forms::TApplication::ModalScope modal_;
    bool added_ = false;
    QLineEdit* edit_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* remove_all_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace tables
