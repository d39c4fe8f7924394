#include "LabelPicture.h"

#include "Exception.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace forms {

const QImage& LabelPicture::Compose(const std::string& caption, QSize size, const Look& look) {
    if (composed_ && caption == caption_ && size == picture_.size() && look == look_)
        return picture_;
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
    // The text is laid out once, for both its width and its drawing.
    const QFontMetrics metrics(look.font);
    QTextLayout layout(QString::fromStdString(caption), look.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    int x = 0;
    const int free = size.width() - qRound(line.horizontalAdvance());
    if (look.align == Align::Center)
        x = free >= 0 ? free / 2 : -((-free + 1) / 2);
    else if (look.align == Align::Right)
        x = free;
    {
        QPainter painter(&picture_);
        painter.setPen(look.pen);
        // The line's baseline lies at its own ascent; the label's lies at the font's.
        layout.draw(&painter, QPointF(x, metrics.ascent() - line.ascent()));
    }
    caption_ = caption;
    look_ = look;
    composed_ = true;
    return picture_;
}

} // namespace forms
