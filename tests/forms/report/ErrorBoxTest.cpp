// The real error box keeps a suggested command on one line, whatever its width.
#include "report/ErrorBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>
#include <string>

namespace {

// The lines the label's width gives `line` as the label wraps its text.
int WrappedLines(const QLabel& label, const QString& line) {
    const QFontMetrics metrics(label.font());
    const QRect room(0, 0, label.contentsRect().width(), 100000);
    return metrics.boundingRect(room, Qt::TextWordWrap, line).height() / metrics.lineSpacing();
}

TEST(ErrorBox, KeepsASuggestedCommandOnOneLine) {
    const QString command = QStringLiteral("make one with: dbengine set Vorn2002 TYPE=STANDARD "
                                           "PATH=/folder/of/the/tables");
    const QString text =
        QStringLiteral("The alias is not configured\nVorn2002\n"
                       "no alias configuration file; looked for:\n"
                       "/home/somebody/.config/dbengine/aliases.conf\n/etc/dbengine/aliases.conf\n") +
        command;
    const std::unique_ptr<QMessageBox> box = forms::MakeErrorBox("Vorn2002", text.toStdString());
    box->setWindowModality(Qt::NonModal);
    box->show();
    QApplication::processEvents();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(WrappedLines(*label, command), 1)
        << "label " << label->contentsRect().width() << " wide, the command "
        << QFontMetrics(label->font()).horizontalAdvance(command);
    box->hide();
}

} // namespace
