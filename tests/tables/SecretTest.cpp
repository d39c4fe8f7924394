// What the password dialogs leave behind of a typed password: our own buffers are
// overwritten, and so is the edit's text before the edit lets it go.
#include "Secret.h"

#include "TLoginDialog.h"
#include "TPasswordDialog.h"
#include "TablesFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace tables::test {
namespace {

using namespace Qt::StringLiterals;

void Press(QLineEdit& edit, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
}

// Typed key by key, as a user types; "\b" is Backspace. A character outside the
// basic plane comes as one key.
void Type(QLineEdit& edit, const QString& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == u'\b') {
            Press(edit, Qt::Key_Backspace);
        } else {
            const qsizetype units = keys[i].isHighSurrogate() ? 2 : 1;
            Press(edit, Qt::Key_unknown, keys.mid(i, units));
            i += units - 1;
        }
    }
}

// Nothing of the text can be brought back by undoing. Undo works only in a normal
// edit, so the edit is made one to ask.
void ExpectEmptyWithoutHistory(QLineEdit& edit) {
    EXPECT_TRUE(edit.text().isEmpty());
    edit.setEchoMode(QLineEdit::Normal);
    EXPECT_FALSE(edit.isUndoAvailable());
    edit.undo();
    EXPECT_TRUE(edit.text().isEmpty()) << edit.text().toStdString();
}

TEST(Secret, WipeOverwritesTheWholeBufferItKeeps) {
    std::string text = "a password long enough to live on the heap";
    text = "shorter";
    const char* const data = text.data();
    const std::size_t capacity = text.capacity();
    Secret::Wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), data);
    EXPECT_TRUE(std::all_of(data, data + capacity, [](char c) { return c == 0; }));
}

struct TypedCase {
    const char* name;
    QString keys; // one key each, "\b" Backspace
    QString text;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class EditOverwrite : public testing::TestWithParam<TypedCase> {};

TEST_P(EditOverwrite, FillerTakesThePlaceOfTheTypedText) {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    Type(edit, GetParam().keys);
    ASSERT_EQ(edit.text(), GetParam().text);
    const QChar* const where = edit.text().constData();

    Secret::OverwriteEdit(edit);
    EXPECT_EQ(edit.text(), QString(GetParam().text.size(), QChar(u'\0')));
    EXPECT_EQ(edit.text().constData(), where) << "the text was moved rather than overwritten";

    Secret::WipeEdit(edit);
    ExpectEmptyWithoutHistory(edit);
}

INSTANTIATE_TEST_SUITE_P(Typed, EditOverwrite,
                         testing::Values(TypedCase{"Straight", u"secret"_s, u"secret"_s},
                                         TypedCase{"Corrected", u"xsecrex\bt"_s, u"xsecret"_s},
                                         TypedCase{"Turkish", u"\u015E\u0130FRE"_s, u"\u015E\u0130FRE"_s},
                                         TypedCase{"OutsideTheBasicPlane", u"pa\U0001F511ss"_s,
                                                   u"pa\U0001F511ss"_s}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Secret, WipingAnEmptyEditLeavesItEmpty) {
    QLineEdit edit;
    Secret::WipeEdit(edit);
    ExpectEmptyWithoutHistory(edit);
}

using DialogWipeTest = SessionTest;

// Every way the password dialog lets go of its text wipes it.
TEST_F(DialogWipeTest, ThePasswordDialogWipesWhatItHandsOn) {
    for (const char* button : {"Add", "Remove", "OK"}) {
        SCOPED_TRACE(button);
        TPasswordDialog dialog(Session());
        dialog.show();
        Type(*dialog.PasswordEdit(), u"secret"_s);
        const std::string which = button;
        (which == "Add"      ? dialog.AddButton()
         : which == "Remove" ? dialog.RemoveButton()
                             : dialog.OkButton())
            ->click();
        ExpectEmptyWithoutHistory(*dialog.PasswordEdit());
    }
}

TEST(LoginDialogWipe, TakePasswordWipesTheEdit) {
    TLoginDialog dialog("Vorn2002", "operator");
    Type(*dialog.PasswordEdit(), u"letmein"_s);
    Secret password;
    dialog.TakePassword(password);
    EXPECT_EQ(password.View(), "letmein");
    ExpectEmptyWithoutHistory(*dialog.PasswordEdit());
}

} // namespace
} // namespace tables::test
