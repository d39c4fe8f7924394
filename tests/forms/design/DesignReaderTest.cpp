#include "TestApplication.h"
#include "TestForm.h"
#include "forms/ClassRegistry.h"
#include "forms/Exception.h"
#include "forms/TCGauge.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"
#include "forms/TTimer.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

using forms_test::TestForm;

constexpr const char* Design = R"(object Form1: TForm1
  Caption = "Vorn2002 [DataBase Grafiği]"
  ClientWidth = 427
  ClientHeight = 282
  Font.Height = -11
  Font.Name = "MS Sans Serif"
  object Shape1: TShape
    Left = 0
    Top = 0
    Width = 425
    Height = 281
  end
  object Timer1: TTimer
    Interval = 1500
    OnTimer = Timer1Timer
  end
  object CGauge1: TCGauge
    Left = 32
    Top = 8
    Width = 57
    Height = 236
    ForeColor = clRed
    Kind = gkVerticalBar
    MaxValue = 40
    Progress = 10
  end
  object Label4: TLabel
    Left = 344
    Top = 96
    Caption = "Örnek No : 1"
    Transparent = True
  end
  object Shape2: TShape
    Left = 320
    Top = 94
    Width = 17
    Height = 17
    Brush.Color = clGreen
  end
end
)";

class DesignReaderTest : public testing::Test {
protected:
    DesignReaderTest() {
        form.Member("Shape1", shape1);
        form.Member("Timer1", timer1);
        form.Member("CGauge1", gauge1);
        form.Member("Label4", label4);
        form.Handler("Timer1Timer", [this](forms::TComponent*) { ++ticks; });
    }

    TestForm form;
    forms::TShape* shape1 = nullptr;
    forms::TTimer* timer1 = nullptr;
    forms::TCGauge* gauge1 = nullptr;
    forms::TLabel* label4 = nullptr;
    int ticks = 0;
};

TEST_F(DesignReaderTest, BuildsThePartsInDesignOrderWithTheirProperties) {
    form.CreateFromText(Design);
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "Vorn2002 [DataBase Grafiği]");
    EXPECT_EQ(form.Widget()->windowTitle().toStdString(), "Vorn2002 [DataBase Grafiği]");
    EXPECT_EQ(form.ClientWidth(), 427);
    EXPECT_EQ(form.Widget()->width(), 427);
    EXPECT_EQ(form.Widget()->height(), 282);

    ASSERT_EQ(form.ComponentCount(), 5u);
    const char* order[] = {"Shape1", "Timer1", "CGauge1", "Label4", "Shape2"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(form.Component(i)->Name(), order[i]);
    // Drawn parts only, in stacking order.
    ASSERT_EQ(form.Controls().size(), 4u);
    EXPECT_EQ(form.Controls()[0], shape1);
    EXPECT_EQ(form.Controls()[1], gauge1);
    EXPECT_EQ(form.Controls()[3]->Name(), "Shape2");

    ASSERT_TRUE(shape1 && timer1 && gauge1 && label4);
    EXPECT_EQ(shape1->BoundsRect(), QRect(0, 0, 425, 281));
    EXPECT_EQ(timer1->Interval(), 1500);
    EXPECT_TRUE(timer1->Active());
    EXPECT_EQ(gauge1->ForeColor(), forms::clRed);
    EXPECT_EQ(gauge1->Kind(), forms::TCGauge::TGaugeKind::gkVerticalBar);
    EXPECT_EQ(gauge1->MaxValue(), 40);
    EXPECT_EQ(gauge1->Progress(), 10);
    EXPECT_EQ(gauge1->PercentDone(), 25);
    EXPECT_EQ(label4->Caption(), "Örnek No : 1");
    EXPECT_TRUE(label4->Transparent());
    EXPECT_TRUE(label4->AutoSize());
    EXPECT_GT(label4->Width(), 0);
    EXPECT_EQ(static_cast<forms::TShape*>(form.Controls()[3])->BrushColor(), forms::clGreen);
    EXPECT_FALSE(form.Visible());
}

TEST_F(DesignReaderTest, BindsTheTimerHandlerByName) {
    form.CreateFromText(Design);
    timer1->SetInterval(1);
    EXPECT_TRUE(forms_test::WaitUntil([&] { return ticks > 0; }));
}

TEST_F(DesignReaderTest, AComponentOfTheWrongTypeForItsMemberIsRefused) {
    std::string design = Design;
    design.replace(design.find("Label4: TLabel"), 14, "Label4: TShape");
    try {
        form.CreateFromText(design);
        ADD_FAILURE() << "built";
    } catch (const forms::EReadError& e) {
        EXPECT_EQ(e.Message(), "Line 27: the form's member Label4 cannot hold a TShape");
    }
}

TEST(DesignReader, AMemberMissingFromTheDesignIsAnError) {
    TestForm form;
    forms::TLabel* label = nullptr;
    form.Member("Label9", label);
    try {
        form.CreateFromText("object Form1: TForm\nend");
        ADD_FAILURE() << "built";
    } catch (const forms::EReadError& e) {
        EXPECT_EQ(e.Message(), "Form1: the design has no component Label9");
    }
}

struct ReadCase {
    const char* parts;
    const char* message;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.message;
}

class BrokenPartTest : public testing::TestWithParam<ReadCase> {};

TEST_P(BrokenPartTest, NamesThePartThePropertyAndTheCause) {
    TestForm form;
    form.Handler("Timer1Timer", [](forms::TComponent*) {});
    const std::string design = std::string("object Form1: TForm\n") + GetParam().parts + "end\n";
    try {
        form.CreateFromText(design);
        ADD_FAILURE() << "built";
    } catch (const forms::EReadError& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, BrokenPartTest,
    testing::Values(
        ReadCase{"  object Foo1: TFoo\n  end\n", "Line 2: the class TFoo of Foo1 is not registered"},
        ReadCase{"  object Label1: TLabel\n    Colour = clRed\n  end\n",
                 "Error reading Label1.Colour: Line 3: the class TLabel has no property Colour"},
        ReadCase{"  Foo = 1\n", "Error reading Form1.Foo: Line 2: the class TForm has no property Foo"},
        ReadCase{"  object Label1: TLabel\n    Left = \"ten\"\n  end\n",
                 "Error reading Label1.Left: Line 3: a number expected, found \"ten\""},
        ReadCase{"  object Label1: TLabel\n    Alignment = taMiddle\n  end\n",
                 "Error reading Label1.Alignment: Line 3: unknown alignment taMiddle"},
        ReadCase{"  object Label1: TLabel\n    Font.Style = [fsBold, fsWide]\n  end\n",
                 "Error reading Label1.Font.Style: Line 3: unknown font style fsWide"},
        ReadCase{"  object Shape1: TShape\n    Brush.Color = clPink\n  end\n",
                 "Error reading Shape1.Brush.Color: Line 3: unknown colour clPink"},
        ReadCase{"  BorderIcons = [biSystemMenu, biClose]\n",
                 "Error reading Form1.BorderIcons: Line 2: unknown border icon biClose"},
        ReadCase{"  object CGauge1: TCGauge\n    MaxValue = -5\n  end\n",
                 "Error reading CGauge1.MaxValue: Value must be between 1 and 2147483647"},
        ReadCase{"  object Timer1: TTimer\n    OnTimer = Timer2Timer\n  end\n",
                 "Error reading Timer1.OnTimer: Line 3: the form Form1 has no handler Timer2Timer"},
        ReadCase{"  OnCreate = FormCreate\n",
                 "Error reading Form1.OnCreate: Line 2: the form Form1 has no handler FormCreate"},
        ReadCase{"  object Label1: TLabel\n  end\n  object label1: TShape\n  end\n",
                 "Line 4: a component named label1 already exists"},
        ReadCase{"  object Form1: TShape\n  end\n", "Line 2: a component named Form1 already exists"}));

TEST(DesignReader, TimerWithoutASystemTimerFailsTheBuild) {
    forms::Application()->SetStartTimer([](QObject&, int) { return 0; });
    TestForm form;
    form.Handler("Timer1Timer", [](forms::TComponent*) {});
    std::string message;
    try {
        form.CreateFromText("object Form1: TForm\n  object Timer1: TTimer\n    Interval = 1500\n"
                            "    OnTimer = Timer1Timer\n  end\nend\n");
    } catch (const forms::Exception& e) {
        message = e.Message();
    }
    forms::Application()->SetStartTimer(nullptr);
    EXPECT_EQ(message, "Error reading Timer1.OnTimer: Not enough timers available");
}

// A label waits for its last designed property before it sizes itself; a read that fails
// part-way must not leave it waiting for good.
TEST(DesignReader, APartLeftByAFailedReadStillSizesItself) {
    TestForm form;
    forms::TLabel* label = nullptr;
    form.Member("Label1", label);
    EXPECT_THROW(form.CreateFromText("object Form1: TForm\n  object Label1: TLabel\n    Caption = \"0\"\n"
                                     "    NoSuchProperty = 1\n  end\nend\n"),
                 forms::EReadError);
    ASSERT_NE(label, nullptr);
    const int narrow = label->Width();
    label->SetCaption("2147483647");
    EXPECT_GT(label->Width(), narrow);
}

TEST(DesignReader, AnUnreadableDesignSaysWhichOne) {
    TestForm form(nullptr, ":/designs/NoSuchDesign.vdf");
    try {
        form.Create();
        ADD_FAILURE() << "built";
    } catch (const forms::EReadError& e) {
        EXPECT_TRUE(e.Message().starts_with("Cannot read the design :/designs/NoSuchDesign.vdf"))
            << e.Message();
    }
}

TEST(ClassRegistry, KnowsTheFormsClassesAndRefusesATakenName) {
    for (const char* name : {"TTimer", "TLabel", "TShape", "TCGauge", "tlabel"})
        EXPECT_NE(forms::ClassRegistry::Find(name), nullptr) << name;
    EXPECT_EQ(forms::ClassRegistry::Find("TTable"), nullptr);
    forms_test::RegisterProbes();
    forms_test::RegisterProbes();
    static const forms::ClassInfo impostor{"TLabel", nullptr, nullptr, {}};
    EXPECT_THROW(forms::ClassRegistry::Register(impostor), forms::Exception);
    EXPECT_EQ(forms::ClassRegistry::Find("TLabel"), &forms::TLabel::StaticClass());
}

} // namespace
