#include "TestApplication.h"
#include "TestForm.h"
#include "forms/Exception.h"
#include "forms/TApplication.h"
#include "forms/TTimer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace {

using forms_test::BoxRecorder;

TEST(ErrorReport, DisablesTheVisibleWindowsWhileTheBoxIsUp) {
    forms_test::TestForm form;
    form.CreateFromText("object Form1: TForm\n  Visible = True\nend\n");
    BoxRecorder boxes;
    bool enabled_during_box = true;
    boxes.SetWhileShown([&](const BoxRecorder::Box&) { enabled_during_box = form.Widget()->isEnabled(); });
    forms::Application()->HandleException(forms::Exception("Table1: Cannot open"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Vorn2002");
    EXPECT_EQ(boxes.Boxes()[0].text, "Table1: Cannot open.");
    EXPECT_FALSE(enabled_during_box);
    EXPECT_TRUE(form.Widget()->isEnabled());
}

TEST(ErrorReport, ReportsAnEmptyMessageAsEmptyText) {
    BoxRecorder boxes;
    forms::Application()->HandleException(forms::Exception(""));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "");
}

// A box over one of our own modal windows would take its focus and the keys being
// typed into it; what is reported meanwhile goes to standard error, one line each.
TEST(ErrorReport, NoBoxOverAModalWindowOfOurs) {
    BoxRecorder boxes;
    testing::internal::CaptureStderr();
    {
        forms::TApplication::ModalScope prompt(forms::Application());
        forms::Application()->HandleException(
            forms::Exception("Table1: Cannot perform this operation on a closed dataset"));
        forms::Application()->HandleException(forms::Exception("Table not found\r\nTakipData2.DB"));
        EXPECT_TRUE(boxes.Boxes().empty());
        // What the window refuses of its own answers the user, over the window.
        prompt.Report(forms::Exception("Password too long"));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Password too long.");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vorn2002: Table1: Cannot perform this operation on a closed dataset.\n"
              "Vorn2002: Table not found TakipData2.DB.\n");
    forms::Application()->HandleException(forms::Exception("Table1: Cannot open"));
    EXPECT_EQ(boxes.Boxes().size(), 2u) << "boxes are shown again once the window is gone";
}

TEST(ErrorReport, AFailureWhileTheBoxIsUpIsWrittenToStandardError) {
    BoxRecorder boxes;
    boxes.SetWhileShown([](const BoxRecorder::Box&) {
        forms::Application()->HandleException(forms::Exception("Table2: Cannot open"));
    });
    testing::internal::CaptureStderr();
    forms::Application()->HandleException(forms::Exception("Table1: Cannot open"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vorn2002: Table2: Cannot open.\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Table1: Cannot open.");
}

// A timer whose every tick fails, as a tick does while a table is not open.
class FailingTicks : public testing::Test {
protected:
    FailingTicks() {
        timer.SetInterval(5);
        timer.SetOnTimer([this](forms::TComponent*) {
            ++ticks;
            throw forms::Exception("Cannot perform this operation on a closed dataset");
        });
    }

    forms::TTimer timer{nullptr};
    int ticks = 0;
};

TEST_F(FailingTicks, OneBoxAtATimeWhileTicksKeepComing) {
    BoxRecorder boxes;
    int ticks_while_first_box = 0;
    boxes.SetWhileShown([&](const BoxRecorder::Box&) {
        if (boxes.Boxes().size() > 1)
            return;
        // The first box stays up until three more ticks have come and failed.
        const int at_show = ticks;
        forms_test::WaitUntil([&] { return ticks >= at_show + 3; });
        ticks_while_first_box = ticks - at_show;
        EXPECT_EQ(boxes.Boxes().size(), 1u) << "a second box was stacked";
    });
    ASSERT_TRUE(forms_test::WaitUntil([&] { return boxes.Boxes().size() >= 2; }));
    timer.SetEnabled(false);
    EXPECT_GE(ticks_while_first_box, 3);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot perform this operation on a closed dataset.");
    EXPECT_EQ(boxes.Boxes()[1].text, boxes.Boxes()[0].text);
}

TEST_F(FailingTicks, TheRealBoxHasTheTitleAStopIconAndOneOkButton) {
    // The box runs its own modal loop; this looks at it from inside that loop and
    // dismisses it once further ticks have come while it was up.
    struct Seen {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        int buttons = 0;
        bool ok = false;
        int ticks_while_up = 0;
        int boxes = 0;
    } seen;
    int ticks_at_show = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (ticks_at_show < 0) {
            ticks_at_show = ticks;
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.format = box->textFormat();
            seen.buttons = static_cast<int>(box->buttons().size());
            seen.ok = box->button(QMessageBox::Ok) != nullptr;
        }
        if (ticks < ticks_at_show + 3)
            return;
        seen.ticks_while_up = ticks - ticks_at_show;
        for (QWidget* w : QApplication::topLevelWidgets())
            seen.boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
        timer.SetEnabled(false);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    ASSERT_TRUE(forms_test::WaitUntil([&] { return seen.ticks_while_up > 0; }));
    poll.stop();
    EXPECT_EQ(seen.caption, "Vorn2002");
    EXPECT_EQ(seen.text, "Cannot perform this operation on a closed dataset.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.format, Qt::PlainText) << "a message is never read as markup";
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.ok);
    EXPECT_GE(seen.ticks_while_up, 3);
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_FALSE(forms::Application()->ReportShowing());
}

struct ScreenfulCase {
    const char* name;
    std::string message;
};

void PrintTo(const ScreenfulCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeated(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + std::to_string(i) + "\n";
    return text;
}

class RealBox : public testing::TestWithParam<ScreenfulCase> {};

// Whatever a server sends, the real box fits a 1024 x 768 screen, with room left for a
// panel and the window manager's title bar, and it stands on the screen there is, its OK
// button within reach.
TEST_P(RealBox, FitsAScreenfulWithItsOkButtonReachable) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect box_frame, ok_button;
    QString text;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        box_frame = box->frameGeometry();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ok_button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        text = box->text();
        ok->click();
    });
    poll.start();
    forms::Application()->HandleException(forms::Exception(GetParam().message));
    poll.stop();
    ASSERT_FALSE(box_frame.isNull()) << "no box was seen";
    EXPECT_LE(box_frame.width(), 1024);
    EXPECT_LE(box_frame.height(), 768 - 64);
    EXPECT_TRUE(screen.contains(box_frame)) << "box " << box_frame.width() << "x" << box_frame.height() << "+"
                                            << box_frame.x() << "+" << box_frame.y();
    EXPECT_TRUE(screen.contains(ok_button));
    EXPECT_TRUE(text.startsWith(QString::fromStdString(GetParam().message.substr(0, 10))));
}

INSTANTIATE_TEST_SUITE_P(Messages, RealBox,
                         testing::Values(ScreenfulCase{"AThousandShortLines", Repeated(1000, "DETAIL: row ")},
                                         ScreenfulCase{"AThousandLinesThatWrap",
                                                       Repeated(1000, std::string(40, 'w') + " " +
                                                                          std::string(40, 'w') + " ")},
                                         ScreenfulCase{"SixtyFiveLinesOfAServer",
                                                       Repeated(65, "DETAIL: " + std::string(290, 'd'))},
                                         ScreenfulCase{"OneEndlessWord", std::string(100000, 'Z')},
                                         ScreenfulCase{"OneEndlessSentence", Repeated(20000, "word ")}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
