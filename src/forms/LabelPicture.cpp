/*
 * Draws a caption in one font and pen into an image kept between calls, and returns that image as
 * it stands while caption, size and look are unchanged.
 */
#include "LabelPicture.h"

#include "Exception.h"

#include <QFontMetrics>
#include <QPainter>

namespace forms {

const QImage& LabelPicture::Compose(const std::string& caption, QSize size, const Look& look) {
    if (composed_ && caption == caption_ && size == picture_.size() && look == look_)
        return picture_;
    // Cleared before the steps that can throw, so the next call never takes a failed composition
    // for a finished one.
    composed_ = false;
    if (size.isEmpty()) {
        picture_ = QImage();
        return picture_;
    }
    if (picture_.size() != size) {
        picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // The buffer is the one thing a redraw can fail to get.
        if (picture_.isNull())
            throw Exception("Out of system resources");
    }
    picture_.fill(look.back.isValid() ? look.back : QColor(Qt::transparent));
    const QFontMetrics metrics(look.font);
    const QString text = QString::fromStdString(caption);
    int x = 0;
    const int free = size.width() - metrics.horizontalAdvance(text);
    // A caption wider than the label gets a negative x. Centred, the half is rounded down: free =
    // -3 gives -2, where plain division would give -1.
    if (look.align == Align::Center)
        x = free >= 0 ? free / 2 : -((-free + 1) / 2);
    else if (look.align == Align::Right)
        x = free;
    {
        QPainter painter(&picture_);
        painter.setFont(look.font);
        painter.setPen(look.pen);
        painter.drawText(x, metrics.ascent(), text);
    }
    caption_ = caption;
    look_ = look;
    composed_ = true;
    return picture_;
}

} // namespace forms
