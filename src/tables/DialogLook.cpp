/*
 * Applies a masked echo to password edits and a fixed, centred placement to dialogs.
 */
#include "DialogLook.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace tables {

void MakePasswordEdit(QLineEdit& edit) {
    edit.setEchoMode(QLineEdit::Password);
    // 42 is "*"; the platform would otherwise pick its own bullet.
    edit.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void FixAndCentre(QDialog& dialog) {
    // The size is fixed first, because the move below uses half the width and height to find the
    // top-left corner.
    dialog.setFixedSize(dialog.sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
}

} // namespace tables
