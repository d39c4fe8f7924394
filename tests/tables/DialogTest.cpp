/*
 * Drives the real password and login dialogs as Qt widgets, first on their own and then as the
 * prompts that a session raises while a table opens. The stand-alone password tests build the
 * dialog on the fixture's session and read its effect in the script's `passwords` and log. In the
 * prompt tests `Open` blocks inside the modal dialog's event loop, so the answer has to be queued
 * with `WhenShown` before `Open` is called. What the dialog handed over then shows in the table's
 * state and in the script.
 */
#include "TLoginDialog.h"
#include "TPasswordDialog.h"
#include "TablesFixture.h"
#include "forms/TApplication.h"
#include "forms/TTimer.h"
#include "tables/EDBEngineError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <gmock/gmock.h>

namespace tables::test {
namespace {

using ::testing::ElementsAre;

// QLineEdit takes its mask character from the style, so the star can only be checked by asking the
// style. Passing the edit itself lets a style set on that one widget answer.
void ExpectMaskedWithStars(QLineEdit* edit) {
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
}

// Halving odd and even sizes can shift a centre by a pixel each way, so a distance of 2 is
// allowed: an offset of (1, 1) passes, (2, 1) gives 3 and fails. Callers use this before `show`,
// so the dialog must already be placed when its constructor returns.
void ExpectCentred(const QWidget& dialog) {
    QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2);
}

// `sendEvent` delivers at once, so the dialog has already reacted when this returns and its result
// can be checked on the next line.
void PressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

using PasswordDialogTest = SessionTest;

TEST_F(PasswordDialogTest, TextsButtonsAndLook) {
    TPasswordDialog dialog(Session());
    EXPECT_EQ(dialog.windowTitle(), "Enter password");
    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Password");
    EXPECT_EQ(dialog.PasswordEdit()->parentWidget(), group);
    EXPECT_EQ(dialog.AddButton()->text(), "&Add");
    EXPECT_EQ(dialog.RemoveButton()->text(), "&Remove");
    EXPECT_EQ(dialog.RemoveAllButton()->text(), "Re&move all");
    EXPECT_EQ(dialog.OkButton()->text(), "&OK");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    ExpectMaskedWithStars(dialog.PasswordEdit());
    ExpectCentred(dialog);
    dialog.show();
    // This asks for the focus widget within the dialog's own window, which is set even when the
    // window system has not activated that window.
    EXPECT_EQ(dialog.focusWidget(), dialog.PasswordEdit());
}

TEST_F(PasswordDialogTest, ButtonsFollowTheEditAndWhatWasAdded) {
    TPasswordDialog dialog(Session());
    // Gives the states in the order Add, Remove, Remove all, OK, which the lists below follow.
    auto enabled = [&] {
        return std::vector<bool>{dialog.AddButton()->isEnabled(), dialog.RemoveButton()->isEnabled(),
                                 dialog.RemoveAllButton()->isEnabled(), dialog.OkButton()->isEnabled()};
    };
    // Remove all does not depend on the edit, while OK needs either typed text or a password added
    // earlier.
    EXPECT_THAT(enabled(), ElementsAre(false, false, true, false));
    dialog.PasswordEdit()->setText("x");
    EXPECT_THAT(enabled(), ElementsAre(true, true, true, true));
    dialog.PasswordEdit()->clear();
    EXPECT_THAT(enabled(), ElementsAre(false, false, true, false));
    // Add empties the edit, which turns Add and Remove off again. OK stays on this time because a
    // password has been added, unlike after the plain `clear` above.
    dialog.PasswordEdit()->setText("first");
    dialog.AddButton()->click();
    EXPECT_THAT(enabled(), ElementsAre(false, false, true, true));
}

TEST_F(PasswordDialogTest, AddRemoveAndRemoveAllWorkOnTheSession) {
    TPasswordDialog dialog(Session());
    dialog.show();
    QLineEdit* edit = dialog.PasswordEdit();

    edit->setText("one");
    dialog.AddButton()->click();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), edit);
    edit->setText("two");
    dialog.AddButton()->click();
    // `passwords` is a multiset, so the order here is alphabetical and not the order of adding.
    EXPECT_THAT(script.passwords, ElementsAre("one", "two"));

    edit->setText("one");
    dialog.RemoveButton()->click();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_THAT(script.passwords, ElementsAre("two"));

    dialog.RemoveAllButton()->click();
    EXPECT_TRUE(script.passwords.empty());
    // 0 is both the initial result and `QDialog::Rejected`, so this shows that none of the three
    // buttons accepted the dialog.
    EXPECT_EQ(dialog.result(), 0);
}

struct CloseCase {
    const char* name;
    const char* text;
    bool ok; // OK, else Cancel
    int result;
    std::vector<std::string> passwords;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

// `SessionTest` is already a test fixture, so only the parameter interface is added.
// `TestWithParam` would bring in a second `Test` base.
class PasswordDialogCloseTest : public SessionTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PasswordDialogCloseTest, OkGivesTheTextCancelGivesNothing) {
    TPasswordDialog dialog(Session());
    dialog.show();
    dialog.PasswordEdit()->setText(GetParam().text);
    (GetParam().ok ? dialog.OkButton() : dialog.CancelButton())->click();
    EXPECT_EQ(dialog.result(), GetParam().result);
    // Copying the multiset to a vector gives both sides the same type. With Cancel the typed
    // "secret" must leave no trace, so the expected list is empty.
    EXPECT_EQ(std::vector<std::string>(script.passwords.begin(), script.passwords.end()),
              GetParam().passwords);
}

// The last argument supplies the test name's suffix, so each case name must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Buttons, PasswordDialogCloseTest,
                         ::testing::Values(CloseCase{"Ok", "secret", true, QDialog::Accepted, {"secret"}},
                                           CloseCase{"Cancel", "secret", false, QDialog::Rejected, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordDialogTest, ReturnInTheEditMeansOk) {
    TPasswordDialog dialog(Session());
    dialog.show();
    dialog.PasswordEdit()->setText("secret");
    PressReturn(dialog.PasswordEdit());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_THAT(script.passwords, ElementsAre("secret"));
}

// OK adds whatever is still in the edit. After Add the edit is empty, so OK must accept without a
// second `AddPassword` call, and the log holds exactly one.
TEST_F(PasswordDialogTest, OkAfterAddWithAnEmptyEditAddsNothingMore) {
    TPasswordDialog dialog(Session());
    dialog.show();
    dialog.PasswordEdit()->setText("secret");
    dialog.AddButton()->click();
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(script.Calls("AddPassword").size(), 1u);
}

// The 300 characters exceed the script's `max_password` of 255, so the engine refuses them both
// times. Add reports once and keeps the text, then OK tries the same text, reports again and must
// leave the dialog open. This gives two reports and no accepted result.
TEST_F(PasswordDialogTest, ARefusedPasswordIsReportedAndKept) {
    script.texts[engine::code::PasswordTooLong] = "Password too long.";
    std::vector<std::string> reports;
    forms::Application()->SetShowErrorBox(
        [&](const std::string&, const std::string& text) { reports.push_back(text); });
    TPasswordDialog dialog(Session());
    dialog.show();
    dialog.PasswordEdit()->setText(QString(300, 'x'));
    dialog.AddButton()->click();
    dialog.OkButton()->click();
    // The handler refers to the local `reports`, and the application outlives this test, so the
    // handler has to be taken out before the test returns.
    forms::Application()->SetShowErrorBox(nullptr);

    EXPECT_THAT(reports, ElementsAre("Password too long.", "Password too long."));
    EXPECT_EQ(dialog.PasswordEdit()->text().size(), 300);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(script.passwords.empty());
}

TEST(LoginDialogTest, TextsLimitsAndLook) {
    TLoginDialog dialog("Vorn2002", "operator");
    EXPECT_EQ(dialog.windowTitle(), "Database Login");
    EXPECT_EQ(dialog.DatabaseLabel()->text(), "Vorn2002");
    std::vector<QString> labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text());
    // A superset is enough, because other labels, such as one showing the database name, may be
    // among the dialog's children.
    EXPECT_THAT(labels, ::testing::IsSupersetOf(
                            {QString("Database:"), QString("&User Name:"), QString("&Password:")}));
    // The buddy is the widget that gets the focus when the label's shortcut is pressed. A label
    // with an ampersand but the wrong buddy would look right and send the user to the wrong edit.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == "&User Name:") {
            EXPECT_EQ(label->buddy(), dialog.UserNameEdit());
        }
        if (label->text() == "&Password:") {
            EXPECT_EQ(label->buddy(), dialog.PasswordEdit());
        }
    }
    EXPECT_EQ(dialog.UserNameEdit()->text(), "operator");
    EXPECT_EQ(dialog.UserNameEdit()->maxLength(), 31);
    EXPECT_EQ(dialog.PasswordEdit()->maxLength(), 31);
    ExpectMaskedWithStars(dialog.PasswordEdit());
    EXPECT_EQ(dialog.UserNameEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.OkButton()->text(), "&OK");
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    ExpectCentred(dialog);

    // `setText` is cut to `maxLength` as typing is, so 31 of the 40 characters remain.
    dialog.PasswordEdit()->setText(QString(40, 'p'));
    EXPECT_EQ(dialog.PasswordEdit()->text().size(), 31);
}

struct FocusCase {
    const char* name;
    const char* user_name;
    bool onPassword;
};

void PrintTo(const FocusCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginFocusTest : public ::testing::TestWithParam<FocusCase> {};

// With "operator" given, only the password is left to type, so the focus starts there. With "" the
// user name has to come first.
TEST_P(LoginFocusTest, FocusStartsInThePasswordUnlessTheUserNameIsEmpty) {
    TLoginDialog dialog("Vorn2002", GetParam().user_name);
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), GetParam().onPassword ? dialog.PasswordEdit() : dialog.UserNameEdit());
}

INSTANTIATE_TEST_SUITE_P(UserNames, LoginFocusTest,
                         ::testing::Values(FocusCase{"Given", "operator", true},
                                           FocusCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `TakePassword` moves the text out: the `Secret` receives it and the edit is left empty. The user
// name is not consumed, and it is read from the edit, so the typed "admin" replaces the empty name
// given to the constructor.
TEST(LoginDialogTest, TakePasswordEmptiesTheEdit) {
    TLoginDialog dialog("Vorn2002", "");
    dialog.UserNameEdit()->setText("admin");
    dialog.PasswordEdit()->setText("letmein");
    Secret password;
    dialog.TakePassword(password);
    EXPECT_EQ(password.View(), "letmein");
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
    EXPECT_EQ(dialog.UserName(), "admin");
}

// The real dialogs behind a session, answered from inside their own event loop.
class DialogPromptsTest : public SessionTest {
protected:
    // The session is made again without scripted prompts, so it asks through the real dialogs.
    // `prompts` is cleared because these tests have no scripted answers to arrange.
    void SetUp() override {
        SessionTest::SetUp();
        prompts = nullptr;
        MakeSession(nullptr);
    }

    // Must be called before the blocking `Open`. The zero timer fires only once an event loop
    // runs, which is then the modal dialog's own, so the dialog is already up. `answer` is
    // captured by copy because this function has returned by that time. The cast also checks that
    // the expected kind of dialog was shown.
    template <class Dialog> static void WhenShown(std::function<void(Dialog&)> answer) {
        QTimer::singleShot(0, [answer] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        });
    }

    // Opens `table` while the monitor's ticks keep counting it, every 5 ms, as they do
    // while a prompt is up. Inside the prompt, "sec" is typed, three ticks fail, "ret"
    // is typed and Return pressed, each key going wherever the focus is, as a user's
    // would. Returns what was written to standard error meanwhile.
    template <class Dialog>
    std::string OpenTypingWhileTicksFail(TTable& table, QLineEdit* (Dialog::*edit)() const) {
        boxes.clear();
        forms::Application()->SetShowErrorBox(
            [this](const std::string&, const std::string& text) { boxes.push_back(text); });
        // Counts only the ticks that fail: each tick adds one before `RecordCount` and takes it
        // back after a normal return. An exception skips the decrement, so three failures leave 3,
        // while a successful count leaves the number unchanged.
        int failed_ticks = 0;
        forms::TTimer timer(nullptr);
        timer.SetInterval(5);
        timer.SetOnTimer([&](forms::TComponent*) {
            ++failed_ticks;
            table.RecordCount();
            --failed_ticks;
        });
        WhenShown<Dialog>([&](Dialog& dialog) {
            // The window system activates the prompt a moment after it is shown.
            if (!Wait([] { return QApplication::focusWidget() != nullptr; })) {
                // Returning alone would leave the modal loop running and `Open` would never come
                // back, so the dialog is rejected to let the test end with this failure.
                ADD_FAILURE() << "the prompt never got the focus";
                dialog.reject();
                return;
            }
            EXPECT_EQ(QApplication::focusWidget(), (dialog.*edit)());
            Type("sec");
            // The ticks can fire here because `Wait` keeps processing events. The two checks that
            // follow prove that the failures neither put another modal window on top nor moved the
            // focus in the middle of the password.
            EXPECT_TRUE(Wait([&] { return failed_ticks >= 3; }));
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            EXPECT_EQ(QApplication::focusWidget(), (dialog.*edit)());
            Type("ret");
            EXPECT_EQ((dialog.*edit)()->text(), "secret");
            // Return goes to the focused widget and accepts the prompt, which ends its event loop
            // and lets `Open` go on with "secret".
            PressReturn(QApplication::focusWidget());
        });
        // Capture starts right before `Open`, so the text returned holds only what was written
        // while the table was opening.
        testing::internal::CaptureStderr();
        table.Open();
        timer.SetEnabled(false);
        forms::Application()->SetShowErrorBox(nullptr);
        return testing::internal::GetCapturedStderr();
    }

    // Runs inside the prompt's event loop and therefore blocks it, so it has to process events
    // itself or timers and activation would stand still. It gives up after ten seconds. The last
    // call of `done` decides the result, so a condition met during the final round still counts.
    static bool Wait(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }

    // The focus is looked up again for each character, so if it moves halfway, the rest lands in
    // the other widget. QLineEdit inserts the text carried by the event, which is why the key code
    // can stay unknown. Some widget must have the focus.
    static void Type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }

    // Counts whole lines equal to `line`. A match must end in a newline and start at the beginning
    // of the text or after a newline: for "ab" in "ab\nxab\n" the match at 0 counts and the one at
    // 4 follows an 'x', so the result is 1. A last line without a newline is not counted.
    static int Lines(const std::string& text, const std::string& line) {
        int found = 0;
        for (std::size_t at = text.find(line + "\n"); at != std::string::npos;
             at = text.find(line + "\n", at + 1))
            found += at == 0 || text[at - 1] == '\n';
        return found;
    }

    std::vector<std::string> boxes;
};

// A box over the prompt would take its focus and swallow the password being typed.
TEST_F(DialogPromptsTest, TicksDuringThePasswordPromptShowNoBoxAndTakeNoKeys) {
    script.tables["TakipData.DB"].password = "secret";
    TTable& table = AddTable("Table1", "TakipData.DB");
    const std::string written =
        OpenTypingWhileTicksFail<TPasswordDialog>(table, &TPasswordDialog::PasswordEdit);
    EXPECT_TRUE(table.Active());
    // The message is evaluated only when the check fails, so `front` is not reached on an empty
    // vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // At least three, because more ticks may fail between the third one and the end of `Open`. The
    // written line ends in a full stop that the exception's own message lacks.
    EXPECT_GE(Lines(written, "Table1: Cannot perform this operation on a closed dataset."), 3) << written;
}

TEST_F(DialogPromptsTest, TicksDuringTheLoginPromptShowNoBoxAndTakeNoKeys) {
    // A "USER NAME" in the alias parameters is what brings up the login dialog. As the name is
    // given, the focus starts in the password edit, where the typed keys are expected.
    script.aliases["VORN2002"].params.emplace_back("USER NAME", "operator");
    TTable& table = AddTable("Table1", "TakipData.DB");
    const std::string written = OpenTypingWhileTicksFail<TLoginDialog>(table, &TLoginDialog::PasswordEdit);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(script.database_password, "secret");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_GE(Lines(written, "Table1: Cannot perform this operation on a closed dataset."), 3) << written;
}

TEST_F(DialogPromptsTest, PasswordDialogOpensAProtectedTable) {
    script.tables["TakipData.DB"].password = "secret";
    TTable& table = AddTable("Table1", "TakipData.DB");
    std::string countError;
    WhenShown<TPasswordDialog>([&](TPasswordDialog& dialog) {
        // The table is not active while its own prompt is up, so counting throws. It is caught
        // right here because an exception must not travel through Qt's event loop.
        try {
            table.RecordCount();
        } catch (const EDatabaseError& error) {
            countError = error.Message();
        }
        dialog.PasswordEdit()->setText("secret");
        dialog.OkButton()->click();
    });
    table.Open();
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(countError, "Table1: Cannot perform this operation on a closed dataset");
}

// Refusing the password lets the engine's failure through, so the type is `EDBEngineError`. A
// refused login, tested further down, is caught as `EDatabaseError` and names the database.
TEST_F(DialogPromptsTest, CancelledPasswordDialogFailsTheOpen) {
    script.tables["TakipData.DB"].password = "secret";
    TTable& table = AddTable("Table1", "TakipData.DB");
    WhenShown<TPasswordDialog>([](TPasswordDialog& dialog) { dialog.CancelButton()->click(); });
    EXPECT_THROW(table.Open(), EDBEngineError);
    EXPECT_FALSE(table.Active());
}

TEST_F(DialogPromptsTest, LoginDialogGivesThePasswordToTheConnection) {
    script.aliases["VORN2002"].params.emplace_back("USER NAME", "operator");
    WhenShown<TLoginDialog>([](TLoginDialog& dialog) {
        dialog.PasswordEdit()->setText("letmein");
        dialog.OkButton()->click();
    });
    AddTable("Table1", "TakipData.DB").Open();
    EXPECT_EQ(script.database_password, "letmein");
}

TEST_F(DialogPromptsTest, CancelledLoginDialogCannotConnect) {
    script.aliases["VORN2002"].params.emplace_back("USER NAME", "operator");
    WhenShown<TLoginDialog>([](TLoginDialog& dialog) { dialog.CancelButton()->click(); });
    std::optional<EDatabaseError> error =
        Raised<EDatabaseError>([&] { AddTable("Table1", "TakipData.DB").Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot connect to database 'Vorn2002'");
}

} // namespace
} // namespace tables::test
