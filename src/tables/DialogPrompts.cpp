/*
 * Asks through modal dialogs and reports true only when one is accepted, after checking that
 * widgets can be shown.
 */
#include "DialogPrompts.h"

#include "TLoginDialog.h"
#include "TPasswordDialog.h"

#include <QApplication>

namespace tables {

namespace {

// The cast also gives null for a core or GUI application, neither of which supports widgets.
bool CanShowDialogs() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

bool DialogPrompts::Password(TSession& session) {
    if (!CanShowDialogs())
        return false;
    TPasswordDialog dialog(session);
    return dialog.exec() == QDialog::Accepted;
}

bool DialogPrompts::Login(const std::string& database_name, std::string& user_name, Secret& password) {
    if (!CanShowDialogs())
        return false;
    TLoginDialog dialog(QString::fromStdString(database_name), QString::fromStdString(user_name));
    // Leaving here keeps the caller's user name and password unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user_name = dialog.UserName().toStdString();
    dialog.TakePassword(password);
    return true;
}

} // namespace tables
