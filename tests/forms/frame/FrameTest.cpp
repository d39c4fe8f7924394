// A form that draws its own frame, as it does where Qt would otherwise draw one (natively on
// a Wayland compositor that draws no frames), here asked for on the offscreen platform: the
// window's size, the client area's pixels, what the pointer and keys do on the frame, what
// is repainted when, and what assistive technology reads of it.
#include "PaintCounter.h"
#include "TestApplication.h"
#include "TestForm.h"
#include "WindowPixels.h"
#include "forms/TApplication.h"
#include "forms/TCGauge.h"
#include "forms/TColor.h"
#include "forms/TLabel.h"
#include "frame/WindowFrame.h"
#include "platform/FormWidget.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

using forms::FramePart;
using forms_test::TestForm;

constexpr const char* Design = R"(object Form1: TestForm
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = "Vorn2002 [DataBase Grafiği]"
  ClientWidth = 427
  ClientHeight = 282
  Color = clBtnFace
  object Shape1: TShape
    Width = 425
    Height = 281
  end
  object CGauge1: TCGauge
    Left = 32
    Top = 8
    Width = 57
    Height = 236
    Kind = gkVerticalBar
    ForeColor = clRed
    MaxValue = 40
    Progress = 10
  end
  object Label1: TLabel
    Left = 40
    Top = 224
    Width = 41
    Height = 13
    AutoSize = False
    Alignment = taCenter
    Caption = "0"
  end
  object Label4: TLabel
    Left = 344
    Top = 96
    Caption = "Örnek No : 1"
  end
end
)";

// The colour as a window's picture holds it.
QRgb Rgb(forms::TColor color) {
    return forms::ToQColor(color).rgb();
}

// Counts the close events that reach a window: every way of closing it is one of them.
class CloseCounter : public QObject {
public:
    explicit CloseCounter(QWidget& window) { window.installEventFilter(this); }
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        closes += event->type() == QEvent::Close ? 1 : 0;
        return false;
    }
};

// Builds forms of the design with the frame the test asks for.
std::unique_ptr<TestForm> BuildForm(forms::FormFrame frame, forms::TCGauge** gauge = nullptr) {
    forms::Application()->SetFormFrame(frame);
    auto form = std::make_unique<TestForm>();
    forms::TCGauge* member = nullptr;
    form->Member("CGauge1", member);
    form->CreateFromText(Design);
    forms::Application()->SetFormFrame(forms::FormFrame::Automatic);
    if (gauge)
        *gauge = member;
    return form;
}

class OwnFrame : public testing::Test {
protected:
    OwnFrame() : form(BuildForm(forms::FormFrame::Own, &gauge)) {}

    forms::FormWidget& Window() const { return static_cast<forms::FormWidget&>(*form->Widget()); }
    const forms::FrameLayout& Layout() const { return form->Frame()->Layout(); }
    QPoint Centre(FramePart part) const { return Layout().ButtonRect(part).center(); }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, Window().mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &event);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&Window(), &event);
    }

    // Set while the form is built, so declared before it.
    forms::TCGauge* gauge = nullptr;
    std::unique_ptr<TestForm> form;
};

TEST_F(OwnFrame, TheWindowIsTheFrameAroundTheDesignedClientAreaAndDeclaresThatSize) {
    QWidget& window = Window();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(433, 307));
    // A fixed size: the least and the most the compositor is told are the size drawn.
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
    EXPECT_EQ(form->ClientOrigin(), QPoint(3, 22));
    EXPECT_EQ(form->ClientWidth(), 427);
    EXPECT_EQ(form->ClientHeight(), 282);
    EXPECT_EQ(form->Width(), 433);
    EXPECT_EQ(form->Height(), 307);
}

TEST(PlatformFrame, OffscreenAndEveryPlatformWithItsOwnFramesKeepTheBareClientArea) {
    const std::unique_ptr<TestForm> form = BuildForm(forms::FormFrame::Automatic);
    auto& window = static_cast<forms::FormWidget&>(*form->Widget());
    EXPECT_EQ(form->Frame(), nullptr);
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(427, 282));
    EXPECT_EQ(form->ClientOrigin(), QPoint(0, 0));
}

TEST_F(OwnFrame, TheClientAreaHasEveryPixelOfTheWindowWithoutIt) {
    const std::unique_ptr<TestForm> bare = BuildForm(forms::FormFrame::Platform);
    const QImage framed = forms_test::DrawnAfresh(Window());
    const QImage plain = forms_test::DrawnAfresh(*bare->Widget());
    ASSERT_EQ(plain.size(), QSize(427, 282));
    EXPECT_EQ(framed.copy(Layout().Client()), plain);
    // And on the screen, after the window's own paints.
    forms_test::ShowAndDraw(Window());
    forms_test::ShowAndDraw(*bare->Widget());
    EXPECT_EQ(forms_test::OnScreen(Window()).copy(Layout().Client()), forms_test::OnScreen(*bare->Widget()));
}

TEST_F(OwnFrame, ATicksRedrawPaintsTheClientAreaOnlyAndTheFrameOnlyWhenItChanges) {
    forms_test::ShowAndDraw(Window());
    const QRect bar = Layout().TitleBar();
    const QRect gauge_in_window = gauge->BoundsRect().translated(form->ClientOrigin());
    const forms_test::PaintCounter title(Window(), bar);
    const forms_test::PaintCounter drawn_gauge(Window(), gauge_in_window);
    const QImage before = forms_test::OnScreen(Window());
    gauge->SetMaxValue(80);
    gauge->SetProgress(60);
    forms_test::WaitUntil([&] { return drawn_gauge.Paints() > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(title.Paints(), 0);
    // The redraw reached the gauge where the window shows it in the client area: the
    // screen holds the window drawn afresh, and the gauge's part of it changed.
    const QImage after = forms_test::OnScreen(Window());
    EXPECT_EQ(after, forms_test::DrawnAfresh(Window()));
    EXPECT_NE(after.copy(gauge_in_window), before.copy(gauge_in_window));

    // A new caption repaints the title bar, and nothing of the client area.
    const forms_test::PaintCounter client(Window(), Layout().Client());
    form->SetCaption("Another caption");
    forms_test::WaitUntil([&] { return title.Paints() > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(client.Paints(), 0);
}

TEST_F(OwnFrame, TheTitleBarShowsWhetherTheWindowIsActive) {
    forms_test::ShowAndDraw(Window());
    const QPoint in_bar(Layout().Caption().right() - 2, Layout().TitleBar().top() + 1);
    Window().activateWindow();
    ASSERT_TRUE(forms_test::WaitUntil([&] { return Window().isActiveWindow(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(forms_test::OnScreen(Window()).pixel(in_bar), Rgb(forms::clActiveCaption));

    QWidget other;
    other.resize(50, 50);
    forms_test::ShowAndDraw(other);
    other.activateWindow();
    ASSERT_TRUE(forms_test::WaitUntil([&] { return !Window().isActiveWindow(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(forms_test::OnScreen(Window()).pixel(in_bar), Rgb(forms::clInactiveCaption));
}

TEST_F(OwnFrame, TheCloseButtonClosesTheWindowTheWayEveryCloseDoes) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    const QRect close = Layout().ButtonRect(FramePart::Close);
    Mouse(QEvent::MouseButtonPress, close.center());
    // Held, the button is drawn pressed in: its top-left line dark where it was light.
    EXPECT_EQ(form->Frame()->Held(), FramePart::Close);
    EXPECT_EQ(forms_test::DrawnAfresh(Window()).pixel(close.topLeft()), Rgb(forms::clWindowFrame));
    EXPECT_EQ(closes.closes, 0);
    Mouse(QEvent::MouseButtonRelease, close.center());
    EXPECT_EQ(closes.closes, 1);
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(OwnFrame, AButtonReleasedAwayFromItDoesNothing) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    const QRect close = Layout().ButtonRect(FramePart::Close);
    Mouse(QEvent::MouseButtonPress, close.center());
    Mouse(QEvent::MouseMove, close.center() + QPoint(0, 40));
    // Away from the button it shows raised again, and pressed in again back over it.
    EXPECT_EQ(form->Frame()->Held(), FramePart::Outside);
    EXPECT_EQ(forms_test::DrawnAfresh(Window()).pixel(close.topLeft()), Rgb(forms::clBtnFace));
    Mouse(QEvent::MouseMove, close.center());
    EXPECT_EQ(form->Frame()->Held(), FramePart::Close);
    Mouse(QEvent::MouseMove, close.center() + QPoint(0, 40));
    Mouse(QEvent::MouseButtonRelease, close.center() + QPoint(0, 40));
    EXPECT_EQ(closes.closes, 0);
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(OwnFrame, TheMinimizeButtonMinimizesTheWindow) {
    forms_test::ShowAndDraw(Window());
    Click(Centre(FramePart::Minimize));
    EXPECT_TRUE(Window().isMinimized());
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(OwnFrame, NothingElseOfTheWindowAnswersAClick) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    // The title bar (which asks the compositor to move the window, which offscreen cannot),
    // the border, the client area, and where a maximise button would be.
    for (const QPoint at : {QPoint(200, 10), QPoint(1, 100), QPoint(200, 150), QPoint(386, 10)})
        Click(at);
    EXPECT_EQ(closes.closes, 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    EXPECT_FALSE(Window().isMaximized());
    EXPECT_EQ(Window().size(), QSize(433, 307));
}

TEST_F(OwnFrame, AltF4Closes) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    Key(Qt::Key_F4, Qt::NoModifier);
    EXPECT_EQ(closes.closes, 0);
    Key(Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(closes.closes, 1);
}

TEST_F(OwnFrame, TheIconOpensTheSystemMenuWhichOffersWhatTheButtonsDo) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    QStringList offered;
    bool chosen = false;
    // The menu runs a loop of its own; it is read and answered from inside that loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                offered << action->text();
            if (action->text() == QStringLiteral("Close")) {
                menu->setActiveAction(action);
                chosen = true;
            }
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    Mouse(QEvent::MouseButtonPress, Layout().Icon().center());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Minimize"), QStringLiteral("Close")}));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(closes.closes, 1);
}

// The frame is drawn by the program, so only the program can tell a screen reader of its
// buttons: they are read as push buttons, first in the window, each with a press action.
TEST_F(OwnFrame, AssistiveTechnologyReadsTheButtonsAndCanPressThem) {
    forms_test::ShowAndDraw(Window());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&Window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->childCount(), 5);
    const QString names[] = {QStringLiteral("Minimize"), QStringLiteral("Close")};
    const FramePart parts[] = {FramePart::Minimize, FramePart::Close};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* button = window->child(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::PushButton);
        EXPECT_EQ(button->text(QAccessible::Name), names[i]);
        EXPECT_EQ(button->parent(), window);
        EXPECT_EQ(window->indexOfChild(button), i);
        const QRect rect = Layout().ButtonRect(parts[i]);
        EXPECT_EQ(button->rect(), QRect(Window().mapToGlobal(rect.topLeft()), rect.size()));
        const QPoint centre = button->rect().center();
        EXPECT_EQ(window->childAt(centre.x(), centre.y()), button);
        ASSERT_NE(button->actionInterface(), nullptr);
        EXPECT_EQ(button->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
    }
    // The drawn controls follow, where they lie in the client area.
    QAccessibleInterface* bar = window->child(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->rect(), QRect(Window().mapToGlobal(form->ClientOrigin() + QPoint(32, 8)), QSize(57, 236)));

    const CloseCounter closes(Window());
    window->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(closes.closes, 1);
}

TEST_F(OwnFrame, UnderAnErrorBoxNeitherThePointerNorAssistiveTechnologyPressesAButton) {
    forms_test::ShowAndDraw(Window());
    const CloseCounter closes(Window());
    forms_test::BoxRecorder boxes;
    boxes.SetWhileShown([&](const forms_test::BoxRecorder::Box&) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&Window());
        QAccessibleInterface* close = window->child(1);
        EXPECT_TRUE(close->state().disabled);
        close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    forms::Application()->HandleException(forms::Exception("Table2: Cannot open the table"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(closes.closes, 0);
}

} // namespace
