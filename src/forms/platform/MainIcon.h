#pragma once

#include <QIcon>
#include <QImage>

namespace forms {

// The program's main icon, MAINICON: one 32 × 32 picture in 16 colours, three bars in
// red, green and blue on an axis. It is compiled in, so the title bar and the taskbar
// show it wherever the program is started from.
QImage MainIconImage();
QIcon MainIcon();

} // namespace forms
