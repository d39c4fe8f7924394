#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

namespace forms {

// The error box of the top-level error report: captioned `caption`, showing `text` as it
// stands (never read as markup), with a stop icon and one OK button, modal for the whole
// application. The box wraps long lines between words, but never a command that the text
// suggests (SuggestedCommand): the box is made as wide as its longest such line, so that
// what is copied from it is the command.
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& caption, const std::string& text);

// Shows that box and returns once it is closed.
void ShowErrorBox(const std::string& caption, const std::string& text);

} // namespace forms
