#pragma once

#include "forms/TCGauge.h"
#include "forms/TForm.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"

#include <QImage>
#include <memory>
#include <optional>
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

// Builds the window from its design; the caller owns it. With `own_frame`, the window
// draws its own frame, as where the compositor draws none.
std::unique_ptr<LookWindow> BuildWindow(bool own_frame = false);

// Draws every text in `family` while it lives, as the application's settings would.
class FaceChosen {
public:
    explicit FaceChosen(const std::string& family);
    ~FaceChosen();
    FaceChosen(const FaceChosen&) = delete;
    FaceChosen& operator=(const FaceChosen&) = delete;

private:
    std::string before_;
};

// The client area as the window draws it now, every element painted afresh.
QImage Render(LookWindow& window);

// Shows the window and waits until it is on the (offscreen) screen.
void ShowAndWait(LookWindow& window);

// Waits for the window's next paint, which a marked change brings.
void WaitForPaint(LookWindow& window);

// What the screen holds of the window: the pixels its redraws left there.
QImage OnScreen(LookWindow& window);

// The window drawn onto a screen of `scale` times its pixels.
QImage RenderAt(LookWindow& window, qreal scale);

// A text of the window and where it lies at scale 1, in the widget's coordinates: a
// label, a gauge's percentage, the caption of the frame the window draws itself.
struct TextArea {
    std::string name;
    QRect area;
};
std::vector<TextArea> TextAreas(const LookWindow& window);

// The bounds of the pixels in `area` that are not of its commonest colour: the text's
// ink, where the text stands on one colour.
QRect TextInk(const QImage& image, const QRect& area);

// Whether the text in `area` of `at_one`, the picture at scale 1, is `scale` times its
// size in `at_scale`, whose pixel `origin` is where the picture at scale 1 starts: each
// edge of its ink within one of the window's pixels and one of the screen's of that edge
// at scale 1, scaled (a glyph's stem falls on whole pixels of the one and of the other).
// Names the fault, if any.
std::optional<std::string> TextSizeFault(const std::string& name, const QImage& at_scale, QPoint origin,
                                         const QImage& at_one, const QRect& area, qreal scale);
// The faults of every text of the window at `scale` against the window at scale 1.
std::vector<std::string> TextSizeFaults(const QImage& at_scale, const QImage& at_one, qreal scale,
                                        const LookWindow& window);

// Checks a picture of the window at `scale` times its pixels against its picture at
// scale 1: outside its texts every pixel of the picture at scale 1 is a block of `scale`
// by `scale` of the same colour; within each text the strokes are drawn finer than that,
// as sharp as at scale 1, not enlarged, whether its face is of outlines or of bitmaps; and
// every text is `scale` times its size at scale 1.
// Returns one line per fault; none means it holds.
std::vector<std::string> ScaledPictureFaults(const QImage& at_scale, const QImage& at_one, int scale,
                                             const LookWindow& window);

} // namespace look_test
