#pragma once

class QDialog;
class QLineEdit;

namespace tables {

// Shared by the password and login dialogs.

// Makes `edit` a password edit that shows each character as "*".
void MakePasswordEdit(QLineEdit& edit);

// Gives the dialog its fixed size and moves it to the middle of its screen.
void FixAndCentre(QDialog& dialog);

} // namespace tables
