/*
 * Checks a form's life from creation to destruction: when OnCreate runs, in which order parts are
 * destroyed and painted, and how border settings reach the native window. Forms are built from
 * short design texts holding shapes and probe parts, and the probes record what happens to them in
 * the shared ProbeLog or in their own counters. Paint tests depend on the event loop, so they wait
 * for a first paint before they count.
 */
#include "TestApplication.h"
#include "TestForm.h"
#include "forms/Exception.h"
#include "forms/TApplication.h"
#include "forms/TShape.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using forms_test::BoxRecorder;
using forms_test::ProbeLog;
using forms_test::TestForm;

class FormTest : public testing::Test {
protected:
    // The probe classes must be registered before a design can name them. The log is shared by the
    // tests, so it is emptied before each one.
    FormTest() {
        forms_test::RegisterProbes();
        ProbeLog().clear();
    }
};

TEST_F(FormTest, OnCreateRunsOnceTheWholeFormIsBuiltAndBeforeItIsShown) {
    TestForm form;
    forms::TShape* shape = nullptr;
    form.Member("Shape1", shape);
    bool built_when_created = false;
    bool hidden_when_created = false;
    int creates = 0;
    form.Handler("FormCreate", [&](forms::TComponent* sender) {
        ++creates;
        // OnCreate stands before both parts in the design, so a handler run as soon as that
        // property was read would find neither of them.
        built_when_created = sender == &form && shape && form.FindComponent("Probe1");
        // Visible = True comes even earlier in the text, yet the window must still be hidden at
        // this point.
        hidden_when_created = !form.Widget()->isVisible();
    });
    form.CreateFromText("object Form1: TForm\n  Visible = True\n  OnCreate = FormCreate\n"
                        "  object Shape1: TShape\n  end\n  object Probe1: TProbe\n  end\nend\n");
    EXPECT_EQ(creates, 1);
    EXPECT_TRUE(built_when_created);
    EXPECT_TRUE(hidden_when_created);
    // The design asked for a visible window: it is shown once built.
    EXPECT_TRUE(form.Visible());
}

TEST_F(FormTest, AFailureInOnCreateIsReportedBeforeTheWindowShowsAndCreationGoesOn) {
    BoxRecorder boxes;
    TestForm form;
    // Starts as true, so the check below fails if no box is shown.
    bool visible_during_box = true;
    boxes.SetWhileShown([&](const BoxRecorder::Box&) { visible_during_box = form.Widget()->isVisible(); });
    form.Handler("FormCreate", [&](forms::TComponent*) {
        ProbeLog().push_back("create");
        throw forms::Exception("Table2: Cannot open the table");
    });
    form.CreateFromText("object Form1: TForm\n  Visible = True\n  OnCreate = FormCreate\n"
                        "  object Probe1: TProbe\n    Note = \"built\"\n  end\nend\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Vorn2002");
    EXPECT_EQ(boxes.Boxes()[0].text, "Table2: Cannot open the table.");
    EXPECT_FALSE(visible_during_box);
    // The probe's note comes before "create", which shows that the parts had their properties when
    // the handler ran.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"Probe1 note built", "create"}));
    // Creation went on: the native window exists and the window is shown as designed.
    EXPECT_NE(form.Widget()->windowHandle(), nullptr);
    EXPECT_TRUE(form.Widget()->isVisible());
}

TEST_F(FormTest, DestroysTheWindowThenTheDrawnPartsThenTheOthersLastCreatedFirst) {
    {
        TestForm form;
        form.CreateFromText("object Form1: TForm\n"
                            "  object Probe1: TProbe\n  end\n"
                            "  object Control1: TProbeControl\n  end\n"
                            "  object Probe2: TProbe\n  end\n"
                            "  object Control2: TProbeControl\n  end\n"
                            "end\n");
    }
    // The parts were created as Probe1, Control1, Probe2, Control2. The drawn ones go first and
    // then the rest, each group in reverse, so this is not simply the creation order reversed.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"destroy Control2", "destroy Control1", "destroy Probe2",
                                                    "destroy Probe1"}));
}

TEST_F(FormTest, PaintsThePartsInStackingOrderEachClippedToItsRectangle) {
    TestForm form;
    // Shape1 covers x 0 to 29 and y 0 to 19, Shape2 x 10 to 39 and y 10 to 29, so they overlap
    // from (10, 10) to (29, 19).
    form.CreateFromText(
        "object Form1: TForm\n  ClientWidth = 60\n  ClientHeight = 40\n  Color = clBlue\n"
        "  object Shape1: TShape\n    Left = 0\n    Top = 0\n    Width = 30\n    Height = 20\n"
        "    Brush.Color = clRed\n  end\n"
        "  object Shape2: TShape\n    Left = 10\n    Top = 10\n    Width = 30\n    Height = 20\n"
        "    Brush.Color = clLime\n  end\n"
        "end\n");
    // grab renders the widget into a picture, so the form need not be shown.
    const QImage image = form.Widget()->grab().toImage();
    ASSERT_EQ(image.size(), QSize(60, 40));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));     // outline of Shape1
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));   // inside of Shape1
    EXPECT_EQ(image.pixel(10, 15), qRgb(0, 0, 0));   // Shape2's outline over Shape1
    EXPECT_EQ(image.pixel(20, 15), qRgb(0, 255, 0)); // Shape2 covers Shape1
    EXPECT_EQ(image.pixel(50, 35), qRgb(0, 0, 255)); // the form's own colour
    // The last pixel is at 10 + 30 - 1 = 39 across and 10 + 20 - 1 = 29 down.
    EXPECT_EQ(image.pixel(39, 29), qRgb(0, 0, 0));   // Shape2's last pixel
    EXPECT_EQ(image.pixel(40, 30), qRgb(0, 0, 255)); // nothing beyond it
}

// A shown form with one drawn part.
struct ShownControl {
    ShownControl() {
        // The member is registered before creation so that the pointer gets filled. Its null
        // initializer has already run by then and cannot overwrite it.
        form.Member("Control1", control);
        form.CreateFromText("object Form1: TForm\n  Visible = True\n  object Control1: TProbeControl\n"
                            "    Width = 10\n    Height = 10\n  end\nend\n");
    }

    TestForm form;
    forms_test::TProbeControl* control = nullptr;
};

TEST_F(FormTest, RepaintDrawsAtOnceAndInvalidateOnlyAtTheNextPaint) {
    ShownControl shown;
    forms_test::TProbeControl* control = shown.control;
    // Lets the first paint pass, so that it is not counted as an effect of the calls below.
    ASSERT_TRUE(forms_test::WaitUntil([&] { return control->paints > 0; }));
    const int before = control->paints;
    control->Invalidate();
    // No event loop has run since Invalidate, so the count must not have moved yet.
    EXPECT_EQ(control->paints, before);
    ASSERT_TRUE(forms_test::WaitUntil([&] { return control->paints > before; }));
    const int after_update = control->paints;
    control->Repaint();
    // Exactly one more, with no wait: the paint happens inside the Repaint call.
    EXPECT_EQ(control->paints, after_update + 1);
}

TEST_F(FormTest, AFailingPaintIsReportedOnceBackInTheLoop) {
    BoxRecorder boxes;
    ShownControl shown;
    forms_test::TProbeControl* control = shown.control;
    ASSERT_TRUE(forms_test::WaitUntil([&] { return control->paints > 0; }));
    control->fail_paint = true;
    control->Repaint();
    // The failure must not open a box from within the paint; it is held until the event loop runs
    // again.
    EXPECT_TRUE(boxes.Boxes().empty());
    // Cleared before the loop runs, so later paints succeed and only the one failure is left to
    // report.
    control->fail_paint = false;
    ASSERT_TRUE(forms_test::WaitUntil([&] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.Boxes()[0].text, "paint failed.");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(FormTest, ASingleBorderIsFixedInSizeAndOffersNoMaximising) {
    TestForm form;
    form.CreateFromText("object Form1: TForm\n  BorderIcons = [biSystemMenu, biMinimize]\n"
                        "  BorderStyle = bsSingle\n  ClientWidth = 427\n  ClientHeight = 282\nend\n");
    QWidget* window = form.Widget();
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), QSize(427, 282));
    EXPECT_EQ(window->maximumSize(), QSize(427, 282));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The design's BorderIcons name the system menu and minimizing only, so the maximize button
    // must be absent.
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

} // namespace
