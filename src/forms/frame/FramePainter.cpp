#include "FramePainter.h"

#include "TColor.h"
#include "paint/ScaledText.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <array>
#include <string_view>

namespace forms {

namespace {

// The buttons' symbols, one character a line-thick square: "#" drawn, anything else not.
// Laid out as they look.
// clang-format off
constexpr std::array<std::string_view, 7> CloseGlyph{
    "##....##",
    ".##..##.",
    "..####..",
    "...##...",
    "..####..",
    ".##..##.",
    "##....##",
};
constexpr std::array<std::string_view, 9> MinimizeGlyph{
    "......",
    "......",
    "......",
    "......",
    "......",
    "......",
    "......",
    "######",
    "######",
};
constexpr std::array<std::string_view, 9> MaximizeGlyph{
    "#########",
    "#########",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#########",
};
constexpr std::array<std::string_view, 9> RestoreGlyph{
    "..######",
    "..######",
    "..#....#",
    "######.#",
    "######.#",
    "#....###",
    "#....#..",
    "#....#..",
    "######..",
};
// clang-format on

// How many of the device's pixels make one of the window's. A window drawn into a picture
// of its own (QWidget::render) draws through a painter whose device is the window, while
// its engine's device is the picture.
qreal DeviceScale(QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1;
}

// Two rings of a raised (or, with the colours swapped, sunken) edge: each ring's top and
// left lines in one colour, its bottom and right lines in another.
struct Edge {
    TColor outer_top_left;
    TColor outer_bottom_right;
    TColor inner_top_left;
    TColor inner_bottom_right;
};

constexpr Edge Raised{clBtnFace, clWindowFrame, clBtnHighlight, clBtnShadow};
constexpr Edge Sunken{clWindowFrame, clBtnHighlight, clBtnShadow, clBtnFace};

void Ring(QPainter& painter, const QRect& rect, int line, TColor top_left, TColor bottom_right) {
    const QColor light = ToQColor(top_left);
    const QColor dark = ToQColor(bottom_right);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), line), light);
    painter.fillRect(QRect(rect.left(), rect.top(), line, rect.height()), light);
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - line, rect.width(), line), dark);
    painter.fillRect(QRect(rect.right() + 1 - line, rect.top(), line, rect.height()), dark);
}

// Draws the edge and returns what lies inside it.
QRect DrawEdge(QPainter& painter, const QRect& rect, int line, const Edge& edge) {
    Ring(painter, rect, line, edge.outer_top_left, edge.outer_bottom_right);
    const QRect inner = rect.adjusted(line, line, -line, -line);
    Ring(painter, inner, line, edge.inner_top_left, edge.inner_bottom_right);
    return inner.adjusted(line, line, -line, -line);
}

template <std::size_t N>
void DrawGlyph(QPainter& painter, const std::array<std::string_view, N>& glyph, const QRect& inside, int unit,
               const QColor& colour) {
    const int width = static_cast<int>(glyph[0].size()) * unit;
    const int height = static_cast<int>(N) * unit;
    const int left = inside.left() + (inside.width() - width) / 2;
    const int top = inside.top() + (inside.height() - height) / 2;
    for (std::size_t row = 0; row < N; ++row) {
        // A run of squares is drawn as one rectangle.
        const std::string_view line = glyph[row];
        for (std::size_t start = 0; start < line.size();) {
            if (line[start] != '#') {
                ++start;
                continue;
            }
            std::size_t end = start;
            while (end < line.size() && line[end] == '#')
                ++end;
            painter.fillRect(QRect(left + static_cast<int>(start) * unit, top + static_cast<int>(row) * unit,
                                   static_cast<int>(end - start) * unit, unit),
                             colour);
            start = end;
        }
    }
}

void DrawButton(QPainter& painter, const FrameLayout::Button& button, const FrameLook& look, int line) {
    const bool pressed = look.pressed == button.part;
    QRect inside = DrawEdge(painter, button.rect, line, pressed ? Sunken : Raised);
    painter.fillRect(inside, ToQColor(clBtnFace));
    // Pressed in, the symbol moves down and right by a line, as the face does.
    if (pressed)
        inside.translate(line, line);
    const QColor colour = ToQColor(clBtnText);
    switch (button.part) {
    case FramePart::Minimize:
        DrawGlyph(painter, MinimizeGlyph, inside, line, colour);
        break;
    case FramePart::Maximize:
        if (look.maximized)
            DrawGlyph(painter, RestoreGlyph, inside, line, colour);
        else
            DrawGlyph(painter, MaximizeGlyph, inside, line, colour);
        break;
    default:
        DrawGlyph(painter, CloseGlyph, inside, line, colour);
        break;
    }
}

} // namespace

void FramePainter::Paint(QPainter& painter, const FrameLayout& layout, const FrameLook& look,
                         const QRect& area) {
    const int line = layout.Line();
    const QRect window(QPoint(0, 0), layout.WindowSize());
    const QRect bar = layout.TitleBar();
    if (!bar.contains(area)) {
        const QRect inside = DrawEdge(painter, window, line, Raised);
        // A line of the face all round, and one more between the title bar and the client.
        Ring(painter, inside, line, clBtnFace, clBtnFace);
        painter.fillRect(
            QRect(bar.left(), bar.bottom() + 1, bar.width(), layout.Client().top() - bar.bottom() - 1),
            ToQColor(clBtnFace));
    }
    if (!bar.intersects(area))
        return;

    painter.fillRect(bar, ToQColor(look.active ? clActiveCaption : clInactiveCaption));
    if (!layout.Icon().isEmpty() && layout.Icon().intersects(area)) {
        const QRect icon = layout.Icon();
        painter.drawPixmap(icon, look.icon.pixmap(icon.size(), DeviceScale(painter)));
    }
    const QRect caption = layout.Caption();
    if (caption.intersects(area) && caption.width() > 0) {
        painter.setPen(ToQColor(look.active ? clCaptionText : clInactiveCaptionText));
        // One line at the caption's left, in the middle of its height; laid out in the
        // window's pixels and drawn in the screen's, as the client area's texts are.
        QTextLayout text(QFontMetrics(look.font).elidedText(look.caption, Qt::ElideRight, caption.width()),
                         look.font);
        text.beginLayout();
        const QTextLine line = text.createLine();
        text.endLayout();
        ScaledText::Draw(painter, text,
                         QPointF(caption.left(), caption.top() + (caption.height() - line.height()) / 2));
    }
    for (const FrameLayout::Button& button : layout.Buttons()) {
        if (button.rect.intersects(area))
            DrawButton(painter, button, look, line);
    }
}

QString FramePainter::ButtonName(FramePart button, bool maximized) {
    switch (button) {
    case FramePart::Minimize:
        return QStringLiteral("Minimize");
    case FramePart::Maximize:
        return maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize");
    case FramePart::Close:
        return QStringLiteral("Close");
    default:
        return {};
    }
}

} // namespace forms
