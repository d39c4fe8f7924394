#include "MainIcon.h"

#include "MAINICON.xpm"

#include <QPixmap>

namespace forms {

QImage MainIconImage() {
    return QImage(MAINICON);
}

QIcon MainIcon() {
    return QIcon(QPixmap::fromImage(MainIconImage()));
}

} // namespace forms
