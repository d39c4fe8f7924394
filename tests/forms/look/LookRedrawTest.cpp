#include "WindowPixels.h"
#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"
#include "forms/TCGauge.h"
#include "forms/TForm.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// An element that counts how often it is drawn; `Name` is its class name in designs.
template <class Base, const char* Name> class Counted : public Base {
public:
    using Base::Base;
    static const forms::ClassInfo& StaticClass() {
        static const forms::ClassInfo info{
            Name,
            &Base::StaticClass(),
            [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
                return std::make_unique<Counted>(owner);
            },
            {}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }
    void Paint(QPainter& painter) override {
        ++paints;
        Base::Paint(painter);
    }
    int paints = 0;
};

constexpr char CountedShapeClass[] = "TLookCountedShape";
using CountedShape = Counted<forms::TShape, CountedShapeClass>;

// Builds the form from its design, shows it and waits until it is on the screen.
void BuildAndShow(forms::TForm& form, const char* design) {
    forms::ClassRegistry::Register(CountedShape::StaticClass());
    form.CreateFromText(design);
    form.Show();
    while (!form.Widget()->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

// Runs the event loop until `element` has been drawn, as the window's next paint does.
template <class E> void WaitUntilDrawn(const E& element) {
    QElapsedTimer clock;
    clock.start();
    while (element.paints < 1 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

class RedrawForm : public forms::TForm {
public:
    RedrawForm() : TForm(nullptr, "") {
        PublishMember("Below", below);
        PublishMember("Gauge", gauge);
        PublishMember("Above", above);
        PublishMember("Beside", beside);
    }
    CountedShape* below = nullptr;
    forms::TCGauge* gauge = nullptr;
    CountedShape* above = nullptr;
    CountedShape* beside = nullptr;
};

constexpr const char* Design = R"(
object Form1: TForm
  ClientWidth = 120
  ClientHeight = 120
  BorderStyle = bsSingle
  object Below: TLookCountedShape
    Left = 0
    Top = 0
    Width = 100
    Height = 100
  end
  object Gauge: TCGauge
    Left = 10
    Top = 10
    Width = 50
    Height = 50
    Kind = gkVerticalBar
    BorderStyle = bsNone
  end
  object Above: TLookCountedShape
    Left = 20
    Top = 20
    Width = 5
    Height = 5
  end
  object Beside: TLookCountedShape
    Left = 70
    Top = 70
    Width = 10
    Height = 10
  end
end
)";

// A gauge paints every pixel of its rectangle, so its redraw draws it and the elements
// above it that overlap it, never what lies beneath or beside it. It reaches the window
// with its next paint.
TEST(LookRedraw, GaugeRedrawDrawsOnlyItAndWhatLiesAbove) {
    RedrawForm form;
    BuildAndShow(form, Design);
    ASSERT_GT(form.below->paints, 0);

    form.below->paints = form.above->paints = form.beside->paints = 0;
    form.gauge->SetProgress(50);
    EXPECT_EQ(form.above->paints, 0);
    WaitUntilDrawn(*form.above);
    EXPECT_EQ(form.below->paints, 0);
    EXPECT_EQ(form.above->paints, 1);
    EXPECT_EQ(form.beside->paints, 0);

    // Anything else that is redrawn is drawn from the bottom of the stacking order up.
    form.beside->SetBrushColor(forms::clRed);
    WaitUntilDrawn(*form.beside);
    EXPECT_EQ(form.below->paints, 1);
    EXPECT_EQ(form.beside->paints, 1);
    EXPECT_EQ(form.above->paints, 1);
}

class TwoGaugeForm : public forms::TForm {
public:
    TwoGaugeForm() : TForm(nullptr, "") {
        PublishMember("Below", below);
        PublishMember("Left", left);
        PublishMember("Right", right);
        PublishMember("Across", across);
        PublishMember("Between", between);
    }
    CountedShape* below = nullptr;
    forms::TCGauge* left = nullptr;
    forms::TCGauge* right = nullptr;
    forms::TLabel* across = nullptr;
    CountedShape* between = nullptr;
};

// Two gauges side by side, a transparent label whose text runs from one across the gap
// onto the other, and a shape in the gap above them both.
constexpr const char* TwoGaugeDesign = R"(
object Form1: TForm
  ClientWidth = 120
  ClientHeight = 90
  BorderStyle = bsSingle
  object Below: TLookCountedShape
    Left = 0
    Top = 0
    Width = 120
    Height = 90
    Brush.Color = clYellow
  end
  object Left: TCGauge
    Left = 8
    Top = 8
    Width = 44
    Height = 70
    Kind = gkVerticalBar
    ForeColor = clRed
    BorderStyle = bsNone
  end
  object Right: TCGauge
    Left = 64
    Top = 8
    Width = 44
    Height = 70
    Kind = gkVerticalBar
    ForeColor = clBlue
    BorderStyle = bsNone
  end
  object Across: TLabel
    Left = 20
    Top = 56
    Width = 80
    Height = 13
    AutoSize = False
    Caption = "WWWWWWWWWWWW"
    Transparent = True
  end
  object Between: TLookCountedShape
    Left = 50
    Top = 30
    Width = 16
    Height = 8
    Brush.Color = clGreen
  end
end
)";

// Gauges redrawn together are painted each in its own rectangle: what they hide is not
// drawn, what lies over both is drawn over each, and the window shows what drawing it
// whole afresh shows, pixel for pixel, however the values fall.
TEST(LookRedraw, GaugesRedrawnTogetherDrawNothingTheyHideAndMatchAFreshDrawing) {
    TwoGaugeForm form;
    BuildAndShow(form, TwoGaugeDesign);
    QWidget& window = *form.Widget();
    const int steps[][2] = {{10, 90}, {55, 54}, {100, 0}, {3, 97}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step[0]) + " " + std::to_string(step[1]));
        form.below->paints = form.between->paints = 0;
        form.left->SetProgress(step[0]);
        form.right->SetProgress(step[1]);
        WaitUntilDrawn(*form.between);
        EXPECT_EQ(form.below->paints, 0);
        const QImage shown = forms_test::OnScreen(window);
        ASSERT_EQ(shown, forms_test::DrawnAfresh(window));
    }
}

} // namespace
