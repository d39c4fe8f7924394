#include "ScaledText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// Whether Qt draws the face from outlines, at every size; any other is drawn from the
// bitmaps of its strikes.
bool Outlined(const QRawFont& font) {
    const QString family = font.familyName();
    return QFontDatabase::isSmoothlyScalable(family, font.styleName()) ||
           QFontDatabase::isSmoothlyScalable(family);
}

// The pixel nearest to `point`, halves rounded up on either side of 0 alike, so that a
// text drawn at a whole number of pixels further along is the same pixels moved (qRound
// takes -2.5 to -3 but 2.5 to 3).
QPoint Rounded(QPointF point) {
    return {int(std::floor(point.x() + 0.5)), int(std::floor(point.y() + 0.5))};
}

// How one run of glyphs reaches the screen.
enum class Way { AsQtDraws, FromStrike };

struct Run {
    QGlyphRun glyphs;
    Way way = Way::AsQtDraws;
    QRawFont strike;
};

// The run in the strike of its scaled size, each glyph at the device's pixel nearest to
// its place in the layout.
void DrawFromStrike(QPainter& painter, const Run& run, const QTransform& to_device, QPointF position) {
    QGlyphRun scaled = run.glyphs;
    scaled.setRawFont(run.strike);
    scaled.setBoundingRect(QRectF());
    QList<QPointF> places = run.glyphs.positions();
    for (QPointF& place : places)
        place = Rounded(to_device.map(position + place));
    scaled.setPositions(places);
    painter.drawGlyphRun(QPointF(0, 0), scaled);
}

// Every character of the layout in the face that stands in for its own, at the scaled
// size, in the middle of the place the layout gives it, so that its glyphs, of other
// widths than the face's, stand apart as evenly as the face's do.
void DrawStandIn(QPainter& painter, const QTextLayout& layout, const QTransform& to_device, QPointF position,
                 const QFont& stand_in) {
    painter.setFont(stand_in);
    const QFontMetricsF metrics(stand_in);
    const QString text = layout.text();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const qreal baseline = line.y() + line.ascent();
        const int end = line.textStart() + line.textLength();
        for (int i = line.textStart(); i < end; ++i) {
            const QChar c = text.at(i);
            if (c.isLowSurrogate() || c.isSpace())
                continue;
            const int length = c.isHighSurrogate() && i + 1 < end ? 2 : 1;
            const QString character = text.mid(i, length);
            const qreal middle = (line.cursorToX(i) + line.cursorToX(i + length)) / 2;
            const QPointF place = to_device.map(position + QPointF(middle, baseline)) -
                                  QPointF(metrics.horizontalAdvance(character) / 2, 0);
            painter.drawText(Rounded(place), character);
        }
    }
}

} // namespace

void ScaledText::Draw(QPainter& painter, const QTextLayout& layout, QPointF position) {
    const QTransform to_device = painter.deviceTransform();
    const qreal scale = to_device.m11();
    // Qt's own drawing is the right one at scale 1 and for a face of outlines; a rotated
    // or sheared text is not the window's.
    if (scale == 1 || !(scale > 0) || to_device.m22() != scale || to_device.type() > QTransform::TxScale ||
        Outlined(QRawFont::fromFont(layout.font()))) {
        layout.draw(&painter, position);
        return;
    }
    std::vector<Run> runs;
    bool stand_in = false;
    for (const QGlyphRun& glyphs : layout.glyphRuns()) {
        Run run{glyphs, Way::AsQtDraws, QRawFont()};
        QRawFont font = glyphs.rawFont();
        if (!Outlined(font)) {
            const int size = qRound(font.pixelSize() * scale);
            const std::vector<int> sizes = Strikes(font);
            if (std::find(sizes.begin(), sizes.end(), size) != sizes.end()) {
                font.setPixelSize(size);
                run.way = Way::FromStrike;
                run.strike = font;
            } else {
                stand_in = true;
            }
        }
        runs.push_back(std::move(run));
    }
    const QStringList families = layout.font().families();
    if (stand_in && families.size() < 2) {
        layout.draw(&painter, position);
        return;
    }
    if (!stand_in) {
        for (const Run& run : runs) {
            if (run.way == Way::AsQtDraws)
                painter.drawGlyphRun(position, run.glyphs);
        }
    }
    painter.save();
    // From here on the painter's coordinates are the device's pixels.
    painter.setWorldTransform(to_device.inverted() * painter.worldTransform());
    if (stand_in) {
        QFont font = layout.font();
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        font.setFamilies({families.at(1)});
        font.setPixelSize(std::max(1, qRound(pixels * scale)));
        // The stand-in's letters are wider than the face's, whose advances place them:
        // at its normal width neighbours such as "rn" would touch in their places, which
        // its condensed width keeps apart.
        font.setStretch(QFont::SemiCondensed);
        DrawStandIn(painter, layout, to_device, position, font);
    } else {
        for (const Run& run : runs) {
            if (run.way == Way::FromStrike)
                DrawFromStrike(painter, run, to_device, position);
        }
    }
    painter.restore();
}

std::vector<int> ScaledText::Strikes(const QRawFont& font) {
    // The table of embedded bitmaps' places ("EBLC", or Apple's "bloc" of the same layout):
    // a header of 8 bytes whose last 4 count the strikes, then 48 bytes a strike, its
    // vertical pixels per em at byte 45. Its count is checked against its length.
    constexpr qsizetype Header = 8;
    constexpr qsizetype Strike = 48;
    constexpr qsizetype PixelsPerEm = 45;
    for (const char* tag : {"EBLC", "bloc"}) {
        const QByteArray table = font.fontTable(tag);
        if (table.size() < Header)
            continue;
        const quint32 count = qFromBigEndian<quint32>(table.constData() + 4);
        std::vector<int> sizes;
        for (qsizetype i = 0; i < qsizetype(count) && Header + (i + 1) * Strike <= table.size(); ++i)
            sizes.push_back(static_cast<uchar>(table.at(Header + i * Strike + PixelsPerEm)));
        return sizes;
    }
    return {};
}

} // namespace forms
