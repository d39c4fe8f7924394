// The window's adjustment to the screen: designs are laid out for 96 pixels per inch and
// a window font whose line is TextHeight pixels high.
#include "platform/ScreenScale.h"
#include "TApplication.h"
#include "TControl.h"
#include "TForm.h"
#include "TLabel.h"

#include <QFontMetrics>

namespace forms {

void TForm::ScaleToScreen() {
    const TApplication* application = Application();
    const int ppi = application ? application->PixelsPerInch() : ScreenScale::PixelsPerInch();
    const int designed_ppi = pixels_per_inch_ > 0 ? pixels_per_inch_ : ScreenScale::DesignPixelsPerInch;
    // The window font's character height follows the screen's resolution.
    if (font_.Height() < 0)
        font_.SetHeight(-ScreenScale::FollowResolution(-font_.Height(), ppi, designed_ppi));

    // Then, if its line ("0") is not as high as designed, every edge scales by the ratio.
    const ScreenScale scale(QFontMetrics(font_.ToQFont()).height(), text_height_);
    if (!scale.Scales())
        return;
    for (TControl* control : controls_) {
        const QRect bounds = scale.Rect(control->BoundsRect());
        // A label that sizes itself to its text keeps the size of its text in its font.
        const auto* label = dynamic_cast<const TLabel*>(control);
        if (label && label->AutoSize())
            control->SetBounds(bounds.x(), bounds.y(), control->Width(), control->Height());
        else
            control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
    SetClientWidth(scale.Edge(client_width_));
    SetClientHeight(scale.Edge(client_height_));
    // Fonts of their own grow in the same ratio, to whole points; labels that size
    // themselves to their text do so again.
    for (TControl* control : controls_) {
        auto* label = dynamic_cast<TLabel*>(control);
        if (!label || label->ParentFont() || label->Font().Height() >= 0)
            continue;
        const int points = ScreenScale::PointsFromPixels(-label->Font().Height(), ppi);
        label->Font().SetHeight(-ScreenScale::PixelsFromPoints(scale.Points(points), ppi));
    }
}

} // namespace forms
