#pragma once

#include "forms/TCGauge.h"
#include "forms/TForm.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace look_test {

// The monitor window's design, read into a plain form: the tables it names are stand-ins
// that draw nothing, and its handlers do nothing, so what shows is the designed picture.
class LookWindow : public forms::TForm {
public:
    LookWindow();

    forms::TShape* Shape1 = nullptr;
    forms::TCGauge* CGauge1 = nullptr;
    forms::TCGauge* CGauge2 = nullptr;
    forms::TCGauge* CGauge3 = nullptr;
    forms::TLabel* Label1 = nullptr;
    forms::TLabel* Label2 = nullptr;
    forms::TLabel* Label3 = nullptr;
    forms::TLabel* Label4 = nullptr;
    forms::TLabel* Label7 = nullptr;
    forms::TShape* Shape5 = nullptr;
    forms::TShape* Shape7 = nullptr;
};

// Builds the window from its design; the caller owns it.
std::unique_ptr<LookWindow> BuildWindow();

// The client area as the window draws it now, every element painted afresh.
QImage Render(LookWindow& window);

// Shows the window and waits until it is on the (offscreen) screen.
void ShowAndWait(LookWindow& window);

// Waits for the window's next paint, which a marked change brings.
void WaitForPaint(LookWindow& window);

// What the screen holds of the window: the pixels its redraws left there.
QImage OnScreen(LookWindow& window);

// The window drawn onto a screen of `scale` times its pixels.
QImage RenderAt(LookWindow& window, int scale);

// Checks a picture of the window at `scale` times its pixels against its picture at
// scale 1: outside its texts (the labels and the gauges' percentages) every pixel of the
// picture at scale 1 is a block of `scale` by `scale` of the same colour, and within them
// the text is drawn finer than that, as sharp as at scale 1, not enlarged. Returns one
// line per fault; none means it holds.
std::vector<std::string> ScaledPictureFaults(const QImage& at_scale, const QImage& at_one, int scale,
                                             const LookWindow& window);

} // namespace look_test
