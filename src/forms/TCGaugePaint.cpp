// The gauge's picture.
#include "TCGauge.h"
#include "TForm.h"

#include <QPainter>

namespace forms {

void TCGauge::Paint(QPainter& painter) {
    // The whole picture is composed off-screen and copied in one step, so that no redraw
    // shows a half-drawn gauge. The percentage is in the window font: gauges carry none
    // of their own.
    GaugePicture::Look look{ToQColor(fore_color_), ToQColor(back_color_)};
    look.bar = kind_ == TGaugeKind::gkVerticalBar     ? GaugePicture::Bar::Vertical
               : kind_ == TGaugeKind::gkHorizontalBar ? GaugePicture::Bar::Horizontal
                                                      : GaugePicture::Bar::None;
    look.show_text = show_text_;
    look.border = border_style_ == TBorderStyle::bsSingle;
    const QFont font = Parent() ? Parent()->Font().ToQFont() : TFont().ToQFont();
    const QImage& image = picture_.Compose(QSize(Width(), Height()), PercentDone(), look, font);
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

} // namespace forms
