// The monitor window's design as the program embeds it: every member built, in the
// declared order, with the designed places and values.
#include "ScriptedEngine.h"
#include "forms/TApplication.h"
#include "monitor/Unit1.h"
#include "tables/TSession.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One session, application and form serve the whole suite, so the tests only read them; a test
// that changed a value would disturb those after it.
class MonitorDesign : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The final 0 keeps a platform already chosen in the environment. The variable has to be
        // set before the application object is made.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The tables open over a scripted engine, so the window is built as at a
        // normal start without any database.
        for (const char* table : {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"})
            script.tables[table].records = 1;
        // The factory captures nothing because script is static. The record counts are filled in
        // above, before CreateForm builds the window whose tables open over this engine.
        session = std::make_unique<tables::TSession>(
            [] { return std::make_unique<tables::test::ScriptedEngine>(script); });
        forms::ApplicationSettings settings;
        settings.show_error_box = [](const std::string&, const std::string& text) {
            ADD_FAILURE() << "unexpected error box: " << text;
        };
        application = new forms::TApplication("design_tests", std::move(settings));
        application->SetTitle("Vorn2002");
        // This sets monitor::Form1, through which every test reaches the window, so it comes after
        // the session and the application are ready.
        application->CreateForm(monitor::Form1);
    }
    static void TearDownTestSuite() {
        // Teardown reverses the setup: the session is still there while the application goes.
        delete application;
        application = nullptr;
        session.reset();
    }

    static inline tables::test::Script script;
    static inline std::unique_ptr<tables::TSession> session;
    static inline forms::TApplication* application = nullptr;
};

TEST_F(MonitorDesign, TheWindowHasItsDesignedFrameAndCaption) {
    monitor::TForm1& form = *monitor::Form1;
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "Vorn2002 [DataBase Grafiği]");
    EXPECT_EQ(form.Left(), 313);
    EXPECT_EQ(form.Top(), 165);
    EXPECT_EQ(form.ClientWidth(), 427);
    EXPECT_EQ(form.ClientHeight(), 282);
    EXPECT_EQ(form.Color(), forms::clBtnFace);
    EXPECT_EQ(form.BorderStyle(), forms::TForm::TBorderStyle::bsSingle);
    EXPECT_EQ(form.BorderIcons(), forms::TForm::biSystemMenu | forms::TForm::biMinimize);
    EXPECT_EQ(form.Font().Name(), "MS Sans Serif");
    // A negative height counts pixels: 8 points at 96 pixels per inch give 8 × 96 / 72 = 10.67,
    // rounded to 11.
    EXPECT_EQ(form.Font().Height(), -11);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(application->MainForm(), &form);
}

// The total is 28 shapes, 7 labels, 3 gauges, 3 tables and a timer. Order matters as well as
// presence, since the test compares names index by index.
TEST_F(MonitorDesign, BuildsTheFortyTwoMembersInDeclarationOrder) {
    monitor::TForm1& form = *monitor::Form1;
    std::vector<std::string> expected{"Shape1", "Timer1", "CGauge1", "CGauge2", "CGauge3", "Label1",
                                      "Label2", "Label3", "Table1",  "Table2",  "Table3",  "Label4",
                                      "Label5", "Label6", "Shape2",  "Shape3",  "Shape4",  "Label7"};
    // Shape1 to Shape4 are in the list above, among the other members; the remaining 24 shapes
    // follow Label7 in one run, making 18 + 24 = 42.
    for (int i = 5; i <= 28; ++i)
        expected.push_back("Shape" + std::to_string(i));
    // A wrong count stops the test here, so the loop below never asks for a component past the
    // end.
    ASSERT_EQ(form.ComponentCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(form.Component(i)->Name(), expected[i]);
    // Timer and tables draw nothing: 38 drawn elements.
    EXPECT_EQ(form.Controls().size(), 38u);
    EXPECT_EQ(form.Timer1->Interval(), 1500);
    // The timer is active, but no test here runs the event loop, so no tick replaces the designed
    // values that the other tests expect.
    EXPECT_TRUE(form.Timer1->Active());
}

TEST_F(MonitorDesign, GaugesLabelsAndShapesStandWhereDesigned) {
    monitor::TForm1& f = *monitor::Form1;
    struct Gauge {
        forms::TCGauge* gauge;
        int left;
        forms::TColor color;
        int max, progress, percent;
    };
    // Only CGauge1 has a maximum other than 100, so only there do progress and percentage differ:
    // 10 of 40 is 25 %. The gauges are 57 wide and start 80 apart.
    for (const Gauge& g :
         {Gauge{f.CGauge1, 32, forms::clRed, 40, 10, 25}, Gauge{f.CGauge2, 112, forms::clGreen, 100, 15, 15},
          Gauge{f.CGauge3, 192, forms::clBlue, 100, 20, 20}}) {
        EXPECT_EQ(g.gauge->BoundsRect(), QRect(g.left, 8, 57, 236)) << g.gauge->Name();
        EXPECT_EQ(g.gauge->ForeColor(), g.color);
        EXPECT_EQ(g.gauge->BackColor(), forms::clWhite);
        EXPECT_EQ(g.gauge->MinValue(), 0);
        EXPECT_EQ(g.gauge->MaxValue(), g.max);
        EXPECT_EQ(g.gauge->Progress(), g.progress);
        EXPECT_EQ(g.gauge->PercentDone(), g.percent);
        EXPECT_EQ(g.gauge->Kind(), forms::TCGauge::TGaugeKind::gkVerticalBar);
        EXPECT_EQ(g.gauge->BorderStyle(), forms::TCGauge::TBorderStyle::bsNone);
    }
    // Each count label is centred on its gauge: Label1 starts at 40, 8 pixels in from 32, and 8 +
    // 41 + 8 = 57, the gauge's width. Its rows 224 to 236 lie inside the gauge, which ends at row
    // 243.
    for (auto [label, left] : {std::pair{f.Label1, 40}, std::pair{f.Label2, 120}, std::pair{f.Label3, 200}}) {
        EXPECT_EQ(label->BoundsRect(), QRect(left, 224, 41, 13)) << label->Name();
        EXPECT_EQ(label->Caption(), "0");
        EXPECT_EQ(label->Alignment(), forms::TLabel::TAlignment::taCenter);
        EXPECT_FALSE(label->AutoSize());
        EXPECT_TRUE(label->Transparent());
        EXPECT_EQ(label->Font().Height(), -13);
        EXPECT_EQ(label->Font().Styles(), forms::TFont::fsBold);
    }
    EXPECT_EQ(f.Label4->Caption(), "Örnek No : 1");
    EXPECT_EQ(f.Label5->Caption(), "Örnek No : 2");
    EXPECT_EQ(f.Label6->Caption(), "Örnek No : 4");
    EXPECT_EQ(f.Label7->Caption(), "DataBase");
    EXPECT_EQ(f.Label7->Font().Styles(), forms::TFont::fsBold);
    EXPECT_EQ(f.Shape1->BoundsRect(), QRect(0, 0, 425, 281));
    EXPECT_EQ(f.Shape1->BrushColor(), forms::clWhite);
    EXPECT_EQ(f.Shape2->BrushColor(), forms::clRed);
    EXPECT_EQ(f.Shape3->BrushColor(), forms::clGreen);
    EXPECT_EQ(f.Shape4->BrushColor(), forms::clBlue);
    EXPECT_EQ(f.Shape4->BoundsRect(), QRect(320, 142, 17, 17));
    EXPECT_EQ(f.Shape5->BoundsRect(), QRect(24, 16, 1, 241));
    // Row 244 is the first below the gauges, since 8 + 236 = 244.
    EXPECT_EQ(f.Shape6->BoundsRect(), QRect(17, 244, 248, 1));
    // The ticks run from Shape7 to Shape28, and the two at each end are checked. Ten rows apart,
    // 22 ticks starting at 24 end at 24 + 21 × 10 = 234. Each covers columns 16 to 32, so its last
    // pixel falls on CGauge1's first column.
    forms::TShape* ticks[] = {f.Shape7, f.Shape8, f.Shape27, f.Shape28};
    const int tops[] = {24, 34, 224, 234};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ticks[i]->BoundsRect(), QRect(16, tops[i], 17, 1)) << ticks[i]->Name();
}

TEST_F(MonitorDesign, NamesTheWatchedTables) {
    const monitor::TForm1& f = *monitor::Form1;
    const char* names[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
    tables::TTable* tables[] = {f.Table1, f.Table2, f.Table3};
    for (int i = 0; i < 3; ++i) {
        // A field left null ends the test here, before it is dereferenced.
        ASSERT_NE(tables[i], nullptr);
        EXPECT_EQ(tables[i]->DatabaseName(), "Vorn2002");
        EXPECT_EQ(tables[i]->TableName(), names[i]);
    }
}

} // namespace
