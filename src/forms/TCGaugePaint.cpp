// The gauge's picture.
#include "Exception.h"
#include "TCGauge.h"
#include "TForm.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace forms {

void TCGauge::Paint(QPainter& painter) {
    const int w = Width();
    const int h = Height();
    if (w <= 0 || h <= 0)
        return;
    // The whole picture is composed off-screen and copied in one step, so that no
    // redraw shows a half-drawn gauge.
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception("Out of system resources");
    image.fill(ToQColor(back_color_));
    QPainter canvas(&image);
    const int percent = PercentDone();

    // The bar: F = percent × (extent + 1) / 100, at most the extent; it covers F − 1
    // rows from the bottom (or columns from the left), so the far edge is never covered.
    const QColor fore = ToQColor(fore_color_);
    if (kind_ == TGaugeKind::gkVerticalBar) {
        const int filled = std::min<int>(static_cast<int>(std::int64_t{percent} * (h + 1) / 100), h);
        if (filled > 1)
            canvas.fillRect(0, h + 1 - filled, w, filled - 1, fore);
    } else if (kind_ == TGaugeKind::gkHorizontalBar) {
        const int filled = std::min<int>(static_cast<int>(std::int64_t{percent} * (w + 1) / 100), w);
        if (filled > 1)
            canvas.fillRect(0, 0, filled - 1, h, fore);
    }

    // The percentage in the window font; each glyph pixel shows the complement of what
    // lies beneath it, which drawing in white with XOR gives.
    if (show_text_) {
        QFont font = Parent() ? Parent()->Font().ToQFont() : TFont().ToQFont();
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font);
        const QString text = QString::number(percent) + QLatin1Char('%');
        const int x = (w + 1 - metrics.horizontalAdvance(text)) / 2;
        const int y = (h + 1 - metrics.height()) / 2;
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setFont(font);
        canvas.setPen(Qt::white);
        canvas.drawText(x, y + metrics.ascent(), text);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (border_style_ == TBorderStyle::bsSingle) {
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(0, 0, w - 1, h - 1);
    }
    canvas.end();
    painter.drawImage(0, 0, image);
}

} // namespace forms
