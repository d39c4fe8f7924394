/*
 * Tests when a label redraws, how it sizes itself and whose font it uses. Labels are either built
 * directly or read from a design text, and expected sizes are measured with the label's own font,
 * so they hold whatever font the machine supplies. Unlike a gauge, a label only marks itself for
 * redraw, so the redraw test must run the drawing itself before it can count a paint.
 */
#include "TestForm.h"
#include "forms/TLabel.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

using forms::TLabel;

TEST(Label, TheSameCaptionChangesNothingAnotherIsMarkedForRedraw) {
    forms_test::TestForm form;
    forms_test::ShowEmpty(form, 120, 260);
    TLabel label(&form);
    // With auto-size on, a new caption would change the bounds that the counter watches.
    label.SetAutoSize(false);
    label.SetBounds(40, 224, 41, 13);
    label.SetCaption("0");
    // Draws the first caption now, so that its paint is not counted below.
    forms_test::DrawMarked(*form.Widget());
    const forms_test::PaintCounter painted(*form.Widget(), label.BoundsRect());
    label.SetCaption("0");
    forms_test::DrawMarked(*form.Widget());
    EXPECT_EQ(painted.Paints(), 0);
    label.SetCaption("12");
    EXPECT_EQ(painted.Paints(), 0) << "drawn at once rather than at the next paint";
    forms_test::DrawMarked(*form.Widget());
    EXPECT_EQ(painted.Paints(), 1);
    // A fixed-size label neither moves nor resizes for its text.
    label.SetCaption("2147483647");
    EXPECT_EQ(label.BoundsRect(), QRect(40, 224, 41, 13));
}

TEST(Label, AutoSizeFitsTheText) {
    TLabel label(nullptr);
    label.SetCaption("Örnek No : 1");
    const QFontMetrics metrics(label.Font().ToQFont());
    EXPECT_EQ(label.Width(), metrics.horizontalAdvance(QString::fromUtf8("Örnek No : 1")));
    EXPECT_EQ(label.Height(), metrics.height());
}

// Label1 sets no font property and follows the form; setting any in the design, as Label7 does,
// ends that.
TEST(Label, FollowsTheFormsFontUntilGivenItsOwn) {
    forms_test::TestForm form;
    form.CreateFromText(
        "object Form1: TForm\n  Font.Height = -11\n  object Label1: TLabel\n  end\n"
        "  object Label7: TLabel\n    Font.Height = -13\n    Font.Style = [fsBold]\n  end\nend\n");
    auto* plain = static_cast<TLabel*>(form.FindComponent("Label1"));
    auto* bold = static_cast<TLabel*>(form.FindComponent("Label7"));
    EXPECT_TRUE(plain->ParentFont());
    EXPECT_FALSE(bold->ParentFont());
    EXPECT_EQ(bold->Font().Styles(), forms::TFont::fsBold);
    // Changed after loading, to show that the link lasts beyond the reading of the design.
    form.Font().SetHeight(-20);
    EXPECT_EQ(plain->Font().Height(), -20);
    EXPECT_EQ(bold->Font().Height(), -13);
}

// An auto-size label read from a design is sized once all its properties are read, so it
// fits its text in its final font whatever order the design gives them in.
TEST(Label, ReadFromADesignFitsItsTextInItsFinalFont) {
    forms_test::TestForm form;
    form.CreateFromText("object Form1: TForm\n  Font.Height = -11\n  object Label7: TLabel\n    Left = 100\n"
                        "    Top = 20\n    Caption = \"DataBase\"\n    Width = 5\n    Height = 40\n"
                        "    Font.Height = -13\n    Font.Style = [fsBold]\n  end\nend\n");
    const auto* label = static_cast<TLabel*>(form.FindComponent("Label7"));
    const QFontMetrics metrics(label->Font().ToQFont());
    // Left and Top are kept, but the design's 5 by 40 gives way to the measured size.
    EXPECT_EQ(label->BoundsRect(), QRect(100, 20, metrics.horizontalAdvance("DataBase"), metrics.height()));
}

} // namespace
