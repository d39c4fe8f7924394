#include "ErrorBox.h"

#include "ErrorText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string_view>

namespace forms {

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& caption, const std::string& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QString::fromStdString(caption),
                                             QString::fromStdString(text), QMessageBox::Ok);
    // Messages carry names and texts from outside, such as a table's; they are shown as
    // they stand, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // The box wraps its text once it is wider than about half the screen, and may then
    // break a command at any "/" or "=" in it. The label of its text is held at least as
    // wide as the longest command line, which the box makes room for.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : QString::fromStdString(text).split(u'\n')) {
            const std::string utf8 = line.toStdString();
            if (const std::string_view command = SuggestedCommand(utf8); !command.empty())
                widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
        }
        if (widest > 0)
            label->setMinimumWidth(widest + 2 * label->margin() + metrics.averageCharWidth());
    }
    return box;
}

void ShowErrorBox(const std::string& caption, const std::string& text) {
    MakeErrorBox(caption, text)->exec();
}

} // namespace forms
