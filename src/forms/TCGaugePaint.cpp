// The gauge's picture, and how it reaches the screen.
#include "TCGauge.h"
#include "TForm.h"
#include "paint/GaugePicture.h"

#include <QPainter>
#include <QWidget>

namespace forms {

const QImage& TCGauge::ComposePicture(qreal scale) {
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
    return picture_->Compose(QSize(Width(), Height()), PercentDone(), look, font, scale);
}

QImage TCGauge::Picture() const {
    return picture_->Composed();
}

void TCGauge::Redraw() {
    // The picture follows the values at once; the screen takes it with the window's next
    // paint, so that all the changes of one tick reach the screen as one frame. A picture
    // that cannot be had now is tried again by that paint, which reports its failure.
    // In the pixels of the window's screen, as its paint will want it.
    const QWidget* window = Window();
    try {
        ComposePicture(window ? window->devicePixelRatioF() : 1);
    } catch (const std::exception&) {
        // Nothing new to show yet: the paint composes afresh and reports what stops it.
    }
    Invalidate();
}

void TCGauge::Paint(QPainter& painter) {
    const QImage& image = ComposePicture(DeviceScale(painter));
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

} // namespace forms
